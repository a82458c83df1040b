-- User passwords are kept as salted slow hashes, longer than the old column.
ALTER TABLE USUARIOS ALTER COLUMN SENHA TYPE VARCHAR(200);
