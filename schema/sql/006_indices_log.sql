-- The log analyzer reads the newest log rows a page at a time, and the rows
-- of a period: neither may sort or scan the whole log.
CREATE DESCENDING INDEX IX_LOG_RECENTES ON LOG (COD_LOG);
CREATE INDEX IX_LOG_CRIACAO ON LOG (CRIACAO);
