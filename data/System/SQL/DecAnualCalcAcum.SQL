-- Annual income accumulations from the stored runs of one year.
-- Parameters: :ParAno (year), :ParFUNC_I, :ParFUNC_F (employee range).
-- Needs MEMORY.CS98 = the allowance items (abon) of the common database.
-- Leaves MEMORY.CS99: one row per employee and income type (type 1, dependent work) with
-- the subject income of the year, the IRS, the compulsory contributions, the union dues
-- and the surtax withheld. The subject income is counted as in the monthly declaration,
-- so that the year adds up to the twelve months declared.

DROP TABLE IF EXISTS MEMORY.CS99;

CREATE TABLE MEMORY.CS99 AS
SELECT p.C_FUNC AS RC_FUNC,
       1 AS RC_REND,
       ROUND(COALESCE(SUM(CASE WHEN p.C_TIPO IN ('A', 'B') AND a.IRS = 1
                               THEN (CASE WHEN p.C_TIPO = 'B' THEN -1 ELSE 1 END)
                                    * (CASE WHEN p.C_GRUP IN (4, 5) THEN COALESCE(p.TOTA, 0) ELSE COALESCE(p.VSUJ, 0) END)
                          END), 0), 2) AS RVSUJ,
       ROUND(COALESCE(SUM(CASE WHEN p.C_GRUP = 31 THEN p.TOTA END), 0), 2) AS RVRET,
       ROUND(COALESCE(SUM(CASE WHEN p.C_GRUP = 30 THEN p.TOTA END), 0), 2) AS Descontos,
       ROUND(COALESCE(SUM(CASE WHEN p.C_GRUP = 33 THEN p.TOTA END), 0), 2) AS Sindicato,
       ROUND(COALESCE(SUM(CASE WHEN p.C_GRUP = 35 THEN p.TOTA END), 0), 2) AS TaxaRet2011
FROM proc p
LEFT JOIN MEMORY.CS98 a ON a.CODI = p.C_ABON
WHERE p.DATA BETWEEN printf('%04d-01-01', :ParAno) AND printf('%04d-12-31', :ParAno)
  AND p.C_FUNC BETWEEN :ParFUNC_I AND :ParFUNC_F
GROUP BY p.C_FUNC
ORDER BY p.C_FUNC;
