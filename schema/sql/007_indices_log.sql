-- The log analyzer reads the rows of a period (newest first by IX_LOG_MAX):
-- it may not scan the whole log for them.
CREATE INDEX IX_LOG_CRIACAO ON LOG (CRIACAO);
