-- Payroll sheet, one line per employee and item: quantity, unit value, and the amount in the
-- column of earnings, deductions (the employee's contributions included) or employer's charges.
-- Parameters: :ParP_FUNC_I, :ParP_FUNC_F, :ParP_ESTA, :ParP_CUST (0: all), :ParP_PROC_I, :ParP_PROC_F.
-- Leaves MEMORY.CS99 ordered by employee, then earnings before deductions, then item.
DROP TABLE IF EXISTS MEMORY.CS99;
CREATE TABLE MEMORY.CS99 AS
SELECT p.C_FUNC AS RC_FUNC, p.C_ABON AS RC_ABON, p.C_GRUP AS RC_GRUP, f.C_CUST AS RC_CUST, f.C_ESTA AS RC_ESTA,
       p.C_TIPO AS RC_TIPO,
       ROUND(SUM(COALESCE(p.QUAN, 0)), 2) AS RQUAN,
       ROUND(MAX(COALESCE(p.VALO, 0)), 4) AS RVALO,
       ROUND(SUM(CASE WHEN p.C_TIPO = 'A' THEN p.TOTA ELSE 0 END), 2) AS RABONO,
       ROUND(SUM(CASE WHEN p.C_TIPO IN ('B', 'C') THEN p.TOTA ELSE 0 END), 2) AS RDESCONTO,
       ROUND(SUM(CASE WHEN p.C_TIPO = 'D' THEN p.TOTA ELSE 0 END), 2) AS RPATRONAL
FROM proc p
JOIN func f ON f.CODI = p.C_FUNC
WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
  AND p.C_FUNC BETWEEN :ParP_FUNC_I AND :ParP_FUNC_F
  AND (:ParP_ESTA = 0 OR f.C_ESTA = :ParP_ESTA)
  AND (:ParP_CUST = 0 OR f.C_CUST = :ParP_CUST)
GROUP BY p.C_FUNC, p.C_TIPO, p.C_GRUP, p.C_ABON
ORDER BY p.C_FUNC, p.C_TIPO, p.C_GRUP, p.C_ABON;
