-- What the server keeps beside the directorate's records so that several
-- clerks never store on the wrong person, twice, or without knowing who
-- deleted what. Run by the owner after server-schema.sql, and again before
-- every replace (each statement may run over an older database).

-- The generation of the directorate's records: raised by every replace
-- (a copy or an import onto the server). A clerk's store names the
-- generation its record was read in and is refused when it is not the
-- current one, so a record read before a replace is never written after it.
CREATE TABLE IF NOT EXISTS "RecordsGeneration" (
    "Generation" integer NOT NULL,
    "ReplacedBy" text,
    "ReplacedAt" timestamptz
);
INSERT INTO "RecordsGeneration" ("Generation") SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM "RecordsGeneration");

-- True when `wanted` is the current generation. The share lock waits for a
-- replace under way (up to the session's lock_timeout) and keeps one from
-- starting until the store is done. Run with the owner's rights: the clerks
-- only read the table.
CREATE OR REPLACE FUNCTION velmora_generation_is(wanted integer) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    PERFORM 1 FROM "RecordsGeneration" WHERE "Generation" = wanted FOR SHARE;
    RETURN FOUND;
END
$$;

-- A new record's token, given only while `wanted` is the current generation:
-- otherwise the insert is refused as a whole (code VG001), so a record
-- typed before a replace is not added after it.
CREATE OR REPLACE FUNCTION velmora_store_token(wanted integer, token text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    IF NOT velmora_generation_is(wanted) THEN
        RAISE EXCEPTION 'the records were replaced' USING ERRCODE = 'VG001';
    END IF;
    RETURN token;
END
$$;

-- Who deleted a record and when, for the clerk who still had it open. A
-- replace empties the tables without a word here (velmora.replacing).
CREATE TABLE IF NOT EXISTS "DeletedRecords" (
    "TableName" text NOT NULL,
    "DeletedID" integer NOT NULL,
    "DeletedBy" text,
    "DeletedAt" timestamptz
);
CREATE INDEX IF NOT EXISTS "DeletedRecords_Row" ON "DeletedRecords" ("TableName", "DeletedID");
CREATE OR REPLACE FUNCTION velmora_deleted() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    INSERT INTO "DeletedRecords" VALUES (TG_TABLE_NAME, OLD."ID", session_user, clock_timestamp());
    RETURN OLD;
END
$$;
DROP TRIGGER IF EXISTS "Data2009_Deleted" ON "Data2009";
CREATE TRIGGER "Data2009_Deleted" AFTER DELETE ON "Data2009" FOR EACH ROW
    WHEN (current_setting('velmora.replacing', true) IS DISTINCT FROM 'on') EXECUTE FUNCTION velmora_deleted();
DROP TRIGGER IF EXISTS "SchoolDa_Deleted" ON "SchoolDa";
CREATE TRIGGER "SchoolDa_Deleted" AFTER DELETE ON "SchoolDa" FOR EACH ROW
    WHEN (current_setting('velmora.replacing', true) IS DISTINCT FROM 'on') EXECUTE FUNCTION velmora_deleted();

-- The token a clerk's store carries: when its answer is lost on the way
-- back, the program looks for the token before it stores again.
ALTER TABLE "Data2009" ADD COLUMN IF NOT EXISTS "StoreToken" text;
ALTER TABLE "SchoolDa" ADD COLUMN IF NOT EXISTS "StoreToken" text;
CREATE INDEX IF NOT EXISTS "Data2009_StoreToken" ON "Data2009" ("StoreToken") WHERE "StoreToken" IS NOT NULL;

REVOKE ALL ON "RecordsGeneration", "DeletedRecords" FROM velmora_clerks;
GRANT SELECT ON "RecordsGeneration", "DeletedRecords" TO velmora_clerks;
GRANT EXECUTE ON FUNCTION velmora_generation_is(integer), velmora_store_token(integer, text) TO velmora_clerks;
