-- Annual income declaration, individual statements (printed map).
-- Parameters: :ParP_ANO (year), :ParP_FUNC_I, :ParP_FUNC_F (employee range).
-- Leaves MEMORY.CS98 (KEY_1 on C_FUNC): the year's totals of each employee, and
-- MEMORY.CS99 (KEY_1 on C_FUNC, C_REND): the employee's rows by income type.
-- Suppressed rows (alteration 3) are left out of both.

DROP TABLE IF EXISTS MEMORY.CS98;
DROP TABLE IF EXISTS MEMORY.CS99;

CREATE TABLE MEMORY.CS99 AS
SELECT r.C_FUNC, r.C_REND,
       CASE r.C_REND WHEN 1 THEN 'A - Trabalho dependente' WHEN 2 THEN 'B - Rendimentos empresariais e profissionais'
                     WHEN 3 THEN 'C - Comissões (Categoria C)' WHEN 4 THEN 'E - Outros rendimentos de capitais'
                     WHEN 5 THEN 'F - Prediais' WHEN 6 THEN 'G - Incrementos patrimoniais' WHEN 7 THEN 'H - Pensões'
                     WHEN 8 THEN 'R - Retenções de IRC' WHEN 9 THEN 'S - Rendimentos isentos suj. englobamento'
                     WHEN 10 THEN 'B1 - Trab.independente (isento)' WHEN 11 THEN 'E1 - Capitais (isento)'
                     WHEN 12 THEN 'F1 - Prediais (isento)' WHEN 13 THEN 'Contribuições obrigatórias regime prot. social'
                     WHEN 14 THEN 'Despesas de saúde pagas não reembolsadas' ELSE '' END AS TipoRendTexto,
       COALESCE(r.VSUJ, 0) AS VSUJ, COALESCE(r.VRET, 0) AS VRET, COALESCE(r.Descontos, 0) AS Descontos,
       COALESCE(r.Sindicato, 0) AS Sindicato, COALESCE(r.TaxaRet2011, 0) AS TaxaRet2011
FROM rend r
WHERE r.ANO = :ParP_ANO
  AND r.C_FUNC BETWEEN :ParP_FUNC_I AND :ParP_FUNC_F
  AND COALESCE(r.ALTE, 0) <> 3
ORDER BY r.C_FUNC, r.C_REND;

CREATE TABLE MEMORY.CS98 AS
SELECT C_FUNC, ROUND(SUM(VSUJ), 2) AS VSUJ, ROUND(SUM(VRET), 2) AS VRET, ROUND(SUM(Descontos), 2) AS Descontos,
       ROUND(SUM(Sindicato), 2) AS Sindicato, ROUND(SUM(TaxaRet2011), 2) AS TaxaRet2011
FROM MEMORY.CS99
GROUP BY C_FUNC
ORDER BY C_FUNC;

CREATE INDEX MEMORY.CS98_KEY_1 ON CS98 (C_FUNC);
CREATE INDEX MEMORY.CS99_KEY_1 ON CS99 (C_FUNC, C_REND);
