-- terminador ^
-- The change log is filled by the database: triggers on the audited tables
-- (made by the program from each table's current columns, see GatilhosLog)
-- call LOG_ANOTAR once per changed column.

CREATE SEQUENCE SEQ_LOG^

-- New log rows come after every row already kept, whatever its key.
EXECUTE BLOCK AS
DECLARE VARIABLE MAIOR BIGINT;
BEGIN
  SELECT COALESCE(MAX(COD_LOG), 0) FROM LOG INTO :MAIOR;
  MAIOR = GEN_ID(SEQ_LOG, :MAIOR - GEN_ID(SEQ_LOG, 0));
END^

-- The log keeps no password: whatever an older version left there goes, and
-- nothing written later stays.
UPDATE LOG SET SENHA = NULL WHERE SENHA IS NOT NULL^

CREATE TRIGGER LOG_SEM_SENHA FOR LOG ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  NEW.SENHA = NULL;
END^

-- "yyyymmddhhmmss" of the current time, as the program stamps ALTERACAO.
CREATE PROCEDURE LOG_CARIMBO
RETURNS (CARIMBO VARCHAR(14))
AS
DECLARE VARIABLE AGORA VARCHAR(24);
BEGIN
  AGORA = CAST(CAST(CURRENT_TIMESTAMP AS TIMESTAMP) AS VARCHAR(24));
  CARIMBO = SUBSTRING(AGORA FROM 1 FOR 4) || SUBSTRING(AGORA FROM 6 FOR 2) || SUBSTRING(AGORA FROM 9 FOR 2)
         || SUBSTRING(AGORA FROM 12 FOR 2) || SUBSTRING(AGORA FROM 15 FOR 2) || SUBSTRING(AGORA FROM 18 FOR 2);
END^

-- One changed column of one row. The trigger passes the log row it has so far
-- (null before the first change: the LOG row is made here, so a write that
-- changes nothing leaves no trace) and the count of columns already noted;
-- both come back for the next call. ACAO 'I' notes the new value only, 'D'
-- the old one only, 'U' both, under the same number.
CREATE PROCEDURE LOG_ANOTAR (
    TABELA VARCHAR(50),
    LOG_ATUAL INTEGER,
    ITEM_ATUAL INTEGER,
    ACAO CHAR(1),
    CAMPO VARCHAR(100),
    ANTES VARCHAR(1000),
    DEPOIS VARCHAR(1000))
RETURNS (LOG_ID INTEGER, ITEM INTEGER)
AS
DECLARE VARIABLE CARIMBO VARCHAR(14);
BEGIN
  LOG_ID = LOG_ATUAL;
  IF (LOG_ID IS NULL) THEN
  BEGIN
    EXECUTE PROCEDURE LOG_CARIMBO RETURNING_VALUES :CARIMBO;
    LOG_ID = NEXT VALUE FOR SEQ_LOG;
    INSERT INTO LOG (COD_LOG, TABELA, USUARIO, CRIACAO, ALTERACAO)
    VALUES (:LOG_ID, :TABELA, LEFT(RDB$GET_CONTEXT('USER_SESSION', 'VESTRA_USUARIO'), 50), :CARIMBO, :CARIMBO);
  END
  ITEM = COALESCE(ITEM_ATUAL, 0) + 1;
  IF (ACAO <> 'I') THEN
    INSERT INTO LOG_PRE (LOG, COD_LOG_PRE, CAMPO, VALOR) VALUES (:LOG_ID, :ITEM, :CAMPO, :ANTES);
  IF (ACAO <> 'D') THEN
    INSERT INTO LOG_POS (LOG, COD_LOG_POS, CAMPO, VALOR) VALUES (:LOG_ID, :ITEM, :CAMPO, :DEPOIS);
END^
