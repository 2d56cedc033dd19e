-- Allowances and absences: the items typed for each employee in the period (earnings of
-- groups 1 to 19 and deductions for absence, groups 20 and 21), with quantity and amount.
-- Parameters: :ParP_FUNC_I, :ParP_FUNC_F, :ParP_PROC_I, :ParP_PROC_F, :ParP_ABON_I, :ParP_ABON_F.
DROP TABLE IF EXISTS MEMORY.CS99;
CREATE TABLE MEMORY.CS99 AS
SELECT p.C_FUNC AS RC_FUNC, p.C_ABON AS RC_ABON, p.C_TIPO AS RC_TIPO,
       ROUND(SUM(COALESCE(p.QUAN, 0)), 2) AS RQUAN,
       ROUND(SUM(CASE WHEN p.C_TIPO = 'A' THEN p.TOTA ELSE 0 END), 2) AS RABONO,
       ROUND(SUM(CASE WHEN p.C_TIPO = 'B' THEN p.TOTA ELSE 0 END), 2) AS RFALTA
FROM proc p
WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
  AND p.C_FUNC BETWEEN :ParP_FUNC_I AND :ParP_FUNC_F
  AND p.C_ABON BETWEEN :ParP_ABON_I AND :ParP_ABON_F
  AND ((p.C_TIPO = 'A' AND p.C_GRUP < 20) OR (p.C_TIPO = 'B' AND p.C_GRUP IN (20, 21)))
GROUP BY p.C_FUNC, p.C_TIPO, p.C_ABON
ORDER BY p.C_FUNC, p.C_TIPO, p.C_ABON;
