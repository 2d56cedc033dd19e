-- Holiday periods that touch the period, per employee, with their calendar days.
-- Parameters: :ParP_DATA_I, :ParP_DATA_F, :ParP_FUNC_I, :ParP_FUNC_F.
DROP TABLE IF EXISTS MEMORY.CS99;
CREATE TABLE MEMORY.CS99 AS
SELECT h.C_FUNC AS RC_FUNC, h.DATI AS RDATI, h.DATF AS RDATF,
       CAST(julianday(h.DATF) - julianday(h.DATI) + 1 AS INTEGER) AS RDIAS
FROM feri h
WHERE h.DATF >= :ParP_DATA_I AND h.DATI <= :ParP_DATA_F
  AND h.C_FUNC BETWEEN :ParP_FUNC_I AND :ParP_FUNC_F
ORDER BY h.C_FUNC, h.DATI;
