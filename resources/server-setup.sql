-- Run once by the server's administrator, as the superuser (as root on
-- Debian: runuser -u postgres -- psql -v ON_ERROR_STOP=1 < server-setup.sql).
-- Then set the owner's and each clerk's password (\password velmora_owner,
-- \password clerk1 in psql); the program never stores one. Rename or add
-- clerks below as the office needs.

-- The role that owns the directorate's database and makes its tables (the
-- first "velmora --database URI --copy-from FILE" runs as this role).
CREATE ROLE velmora_owner LOGIN;
-- The clerks' group: the rights on the rows, granted with the tables.
CREATE ROLE velmora_clerks NOLOGIN;
-- One login role per clerk, each a member of the group.
CREATE ROLE clerk1 LOGIN IN ROLE velmora_clerks;
CREATE ROLE clerk2 LOGIN IN ROLE velmora_clerks;

CREATE DATABASE velmora OWNER velmora_owner ENCODING 'UTF8' TEMPLATE template0;
REVOKE ALL ON DATABASE velmora FROM PUBLIC;
-- The clerks connect; they make no tables, temporary ones included.
GRANT CONNECT ON DATABASE velmora TO velmora_clerks;
