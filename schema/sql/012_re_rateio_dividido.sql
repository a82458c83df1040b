-- What the addition generation added to the CV values of an item split
-- between with and without exchange cover (the freight and insurance typed
-- per item), kept so that the next generation takes it back first and a
-- repeated run gives the same values.
ALTER TABLE PROCESSO_CAPA_ITEM ADD PT_RATEIO_COM_COBERTURA_CV DOUBLE PRECISION;
ALTER TABLE PROCESSO_CAPA_ITEM ADD PT_RATEIO_SEM_COBERTURA_CV DOUBLE PRECISION;
