-- terminador ^
-- A reference names one process. A database that already holds repeated
-- references keeps working without the index (the program still refuses
-- new repeats); the index comes once they are gone.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT REFERENCIA FROM PROCESSO GROUP BY REFERENCIA HAVING COUNT(*) > 1)) THEN
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX UQ_PROCESSO_REFERENCIA ON PROCESSO (REFERENCIA)';
END^
