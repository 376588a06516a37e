-- Velmora database schema (SQLCipher 3.4 / SQLite 3.15).
-- Every table carries an ID INTEGER PRIMARY KEY: the data controls read
-- their record sources as keysets of IDs and fetch a row only when shown.
-- The table and field names are the ones the windows and reports use;
-- SQLite compares names without regard to case, as the program expects.
-- Raise user_version with every change, so a later program can upgrade
-- an older file in place.

PRAGMA user_version = 2;

-- First-run flag of the main menu: Repeat becomes 1 after the first start.
CREATE TABLE REP (
    ID INTEGER PRIMARY KEY,
    Repeat INTEGER
);

-- The one record of the directorate (or administration) being served.
CREATE TABLE SchoolDa (
    ID INTEGER PRIMARY KEY,
    Edara TEXT,
    SchoolMoaftha TEXT,
    SchoolMadena TEXT,
    SchoolAdress TEXT,
    SchoolTel TEXT,
    Year TEXT
);

-- Employee records. The number fields refer to the lookup tables below.
-- A new record starts in title 0 (the empty title), job 0 and cadre post
-- 0, so the record check sees "no list chosen" until the user picks one.
CREATE TABLE Data2009 (
    ID INTEGER PRIMARY KEY,
    Name TEXT,
    Kind INTEGER,
    TitelIn INTEGER DEFAULT 0,
    JopJop INTEGER DEFAULT 0,
    KaKa INTEGER DEFAULT 0,
    Daraga INTEGER,
    Mada1 INTEGER,
    Moahal TEXT,
    Moahalyear TEXT,
    LastKestrin TEXT,
    Num14 TEXT,
    DateJopNow TEXT,
    DateDaragaNow TEXT,
    DateDaragaPrev TEXT,
    DateTaeen TEXT,
    DateMoahal TEXT,
    DateBearth TEXT,
    Tel TEXT,
    Choose1 TEXT,
    Choose2 TEXT,
    choose3 TEXT,
    EdaryYear TEXT,
    NumJop TEXT,
    -- The name's place in Arabic dictionary order (kashidas ignored, the
    -- alef forms together), kept by the program on every write of Name;
    -- compared as plain bytes, so no collation of the program is needed
    -- to read or write this file.
    NameKey BLOB
);

-- The duplicate test looks up national IDs while they are typed.
CREATE INDEX Data2009_Num14 ON Data2009 (Num14);
-- One record per national ID (in its one stored form, ASCII digits); an
-- empty ID may stand in many records. The program makes this index in an
-- older file when it opens it, once no two records share an ID.
CREATE UNIQUE INDEX Data2009_Num14Once ON Data2009 (Num14) WHERE Num14 <> '';
-- The title ordering and the single-title ordering of the employee list.
CREATE INDEX Data2009_TitleOrder ON Data2009 (TitelIn, Kind, JopJop, Daraga, DateMoahal);
-- The alphabetical ordering, by the stored key.
CREATE INDEX Data2009_NameKey ON Data2009 (NameKey);
-- A name changed without the program (the sqlcipher command line, another
-- tool) loses its key, so the program keys it again at its next opening;
-- a row added without a key has none to begin with.
CREATE TRIGGER Data2009_NameKeyStale AFTER UPDATE OF Name ON Data2009
    WHEN new.NameKey IS old.NameKey AND new.Name IS NOT old.Name
BEGIN
    UPDATE Data2009 SET NameKey = NULL WHERE ID = new.ID;
END;

-- Lookup tables: each lists its rows in a drop-down list that shows one
-- column and stores the other into the employee record.
CREATE TABLE TheKind (
    ID INTEGER PRIMARY KEY,
    No INTEGER,
    TheKind TEXT
);
CREATE UNIQUE INDEX TheKind_No ON TheKind (No);

CREATE TABLE TopTitel (
    ID INTEGER PRIMARY KEY,
    Num INTEGER,
    Titel TEXT
);
CREATE UNIQUE INDEX TopTitel_Num ON TopTitel (Num);

CREATE TABLE JopS (
    ID INTEGER PRIMARY KEY,
    NjopS INTEGER,
    NamejopS TEXT
);
CREATE UNIQUE INDEX JopS_NjopS ON JopS (NjopS);

CREATE TABLE JKader (
    ID INTEGER PRIMARY KEY,
    KAS INTEGER,
    Kader TEXT
);
CREATE UNIQUE INDEX JKader_KAS ON JKader (KAS);

CREATE TABLE Daraga (
    ID INTEGER PRIMARY KEY,
    ND INTEGER,
    Draga TEXT
);
CREATE UNIQUE INDEX Daraga_ND ON Daraga (ND);

CREATE TABLE Mada1 (
    ID INTEGER PRIMARY KEY,
    NameS INTEGER,
    NameT TEXT
);
CREATE UNIQUE INDEX Mada1_NameS ON Mada1 (NameS);

-- Each employee record with the shown texts of its title, sex, job, cadre
-- post, grade and subject. The texts come from correlated subqueries, not
-- joins: SQLite flattens the view into the outer query and drops the
-- columns nobody reads, so a keyset of IDs or a Num14 lookup costs no more
-- than on Data2009 itself.
CREATE VIEW Sery1 AS
SELECT d.*,
       (SELECT t.Titel FROM TopTitel t WHERE t.Num = d.TitelIn) AS Titel,
       (SELECT k.TheKind FROM TheKind k WHERE k.No = d.Kind) AS KindText,
       (SELECT j.NamejopS FROM JopS j WHERE j.NjopS = d.JopJop) AS JopText,
       (SELECT c.Kader FROM JKader c WHERE c.KAS = d.KaKa) AS KaderText,
       (SELECT g.Draga FROM Daraga g WHERE g.ND = d.Daraga) AS DaragaText,
       (SELECT m.NameT FROM Mada1 m WHERE m.NameS = d.Mada1) AS MadaText
FROM Data2009 d;
