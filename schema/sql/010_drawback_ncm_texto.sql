-- A drawback's NCM is eight digits kept as text: as an integer it lost the
-- leading zero of chapters 01 to 09 (coffee 09011110 was written 9011110).
-- The stored integers are written left-padded to eight digits; a number that
-- cannot be an NCM (below 0 or of more than eight digits) is left empty, for
-- the declaration's check to name.
ALTER TABLE PROCESSO_DUE_ITEM_DRAWBACK ADD NCM_TEXTO VARCHAR(8);
UPDATE PROCESSO_DUE_ITEM_DRAWBACK
   SET NCM_TEXTO = LPAD(CAST(NCM AS VARCHAR(11)), 8, '0')
 WHERE NCM BETWEEN 0 AND 99999999;
ALTER TABLE PROCESSO_DUE_ITEM_DRAWBACK DROP NCM;
ALTER TABLE PROCESSO_DUE_ITEM_DRAWBACK ALTER NCM_TEXTO TO NCM;
ALTER TABLE PROCESSO_DUE_ITEM_DRAWBACK ALTER NCM POSITION 7;
