-- The column lists the user keeps for CSV reports, one row per report
-- (MODELO). DESCRICAO holds the list on one line, or several lines of which
-- the last is the list.

CREATE TABLE R_CSV (
    CODIGO INTEGER NOT NULL,
    MODELO VARCHAR(50),
    DESCRICAO VARCHAR(8000),
    CONSTRAINT PK_R_CSV PRIMARY KEY (CODIGO)
);
