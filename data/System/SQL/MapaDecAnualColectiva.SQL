-- Annual income declaration, collective (file and printed map).
-- Parameters: :ParP_ANO (year), :ParP_FUNC_I, :ParP_FUNC_F (employee range).
-- Leaves MEMORY.CS99 (KEY_1 on C_FUNC, C_REND): one row per accumulation row of the year,
-- with the income type's letter as the printed map shows it (the file takes the code of the
-- year's instructions from C_REND), and the employee's zone and work abroad for the location. Types 13 and 14 (compulsory
-- contributions and health expenses kept apart) have no such code: their TipoRend is empty,
-- but they stay here because their final-rate withholding and compensations count in the totals.

DROP TABLE IF EXISTS MEMORY.CS99;

CREATE TABLE MEMORY.CS99 AS
SELECT r.C_FUNC, r.C_REND, COALESCE(r.ALTE, 0) AS ALTE,
       COALESCE(r.VSUJ, 0) AS VSUJ, COALESCE(r.VRET, 0) AS VRET,
       COALESCE(r.Descontos, 0) AS Descontos, COALESCE(r.Sindicato, 0) AS Sindicato,
       COALESCE(r.TaxaRet2011, 0) AS TaxaRet2011, COALESCE(r.TaxasLiber, 0) AS TaxasLiber,
       COALESCE(r.CompensaIRS, 0) AS CompensaIRS,
       CASE r.C_REND WHEN 1 THEN 'A' WHEN 2 THEN 'B' WHEN 3 THEN 'C' WHEN 4 THEN 'E' WHEN 5 THEN 'F'
                     WHEN 6 THEN 'G' WHEN 7 THEN 'H' WHEN 8 THEN 'R' WHEN 9 THEN 'S' WHEN 10 THEN 'B1'
                     WHEN 11 THEN 'E1' WHEN 12 THEN 'F1' ELSE '' END AS TipoRend,
       f.NOME, f.NFiscal, COALESCE(f.ZONA, 0) AS ZONA, CASE WHEN f.ESTR = 'S' THEN 1 ELSE 0 END AS ESTR
FROM rend r
LEFT JOIN func f ON f.CODI = r.C_FUNC
WHERE r.ANO = :ParP_ANO
  AND r.C_FUNC BETWEEN :ParP_FUNC_I AND :ParP_FUNC_F
ORDER BY r.C_FUNC, r.C_REND;

CREATE INDEX MEMORY.CS99_KEY_1 ON CS99 (C_FUNC, C_REND);
