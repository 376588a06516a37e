-- The rules the server holds whatever the client: run by the database's
-- owner role after the program's tables are made (server-schema.sql) and
-- again at every copy onto the server, so a server made by an earlier
-- version gets them too. Each statement may run again.
SET LOCAL client_min_messages = warning; -- "does not exist, skipping" is expected

-- The national ID in its one stored form: Arabic-Indic and Eastern Arabic
-- digits made ASCII, spaces around it dropped, as the program stores it.
CREATE OR REPLACE FUNCTION velmora_num14() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW."Num14" := btrim(translate(NEW."Num14", '٠١٢٣٤٥٦٧٨٩۰۱۲۳۴۵۶۷۸۹', '01234567890123456789'), ' ');
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS "Data2009_Num14Form" ON "Data2009";
CREATE TRIGGER "Data2009_Num14Form" BEFORE INSERT OR UPDATE OF "Num14" ON "Data2009"
    FOR EACH ROW EXECUTE FUNCTION velmora_num14();
-- One record per national ID; an empty ID may stand in many records.
CREATE UNIQUE INDEX IF NOT EXISTS "Data2009_Num14Once" ON "Data2009" ("Num14") WHERE "Num14" <> '';

-- A row's key and version are the server's: a clerk's new row takes the
-- next key and version 1 whatever the statement said, and no store moves a
-- row to another key. So a record deleted and written again is a new
-- record, and a clerk who read the old one is told it is gone. The owner's
-- copy keeps the keys and versions it copies. Runs as the owner, who alone
-- draws keys from the sequences.
CREATE OR REPLACE FUNCTION velmora_keys() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_OP = 'UPDATE' THEN
        NEW."ID" := OLD."ID";
    ELSIF NOT pg_has_role(session_user, (SELECT c.relowner FROM pg_class c WHERE c.oid = TG_RELID), 'MEMBER') THEN
        NEW."ID" := nextval(pg_get_serial_sequence(format('%I.%I', TG_TABLE_SCHEMA, TG_TABLE_NAME), 'ID'));
        NEW."RowVersion" := 1;
    END IF;
    RETURN NEW;
END
$$;
REVOKE ALL ON FUNCTION velmora_keys() FROM PUBLIC;
DO $$
DECLARE t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['REP', 'SchoolDa', 'Data2009', 'TheKind', 'TopTitel', 'JopS', 'JKader', 'Daraga', 'Mada1'] LOOP
        EXECUTE format('DROP TRIGGER IF EXISTS %I ON %I', t || '_Keys', t);
        EXECUTE format('CREATE TRIGGER %I BEFORE INSERT OR UPDATE ON %I FOR EACH ROW EXECUTE FUNCTION velmora_keys()',
                       t || '_Keys', t);
    END LOOP;
END
$$;

-- The clerks' group gets what the windows do and nothing more: the staff
-- rows and the directorate record are written; the lists and titles are
-- read only (the owner changes them); the first-run flag is set by the
-- first clerk to start. No table is made, changed or dropped by a clerk.
REVOKE ALL ON ALL TABLES IN SCHEMA public FROM velmora_clerks;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM velmora_clerks;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO velmora_clerks;
GRANT INSERT, UPDATE, DELETE ON "Data2009" TO velmora_clerks;
GRANT INSERT, UPDATE ON "SchoolDa" TO velmora_clerks;
GRANT INSERT ("Repeat"), UPDATE ("Repeat") ON "REP" TO velmora_clerks;
-- The key of a row just stored is read back (lastval); drawing keys is the
-- server's (above).
GRANT SELECT ON ALL SEQUENCES IN SCHEMA public TO velmora_clerks;
