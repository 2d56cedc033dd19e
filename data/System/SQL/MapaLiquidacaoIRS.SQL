-- IRS settlement: per employee, the income subject to withholding, the IRS withheld
-- (group 31) and the surtax withheld (group 35) in the period.
-- Parameters: :ParP_PROC_I, :ParP_PROC_F.
DROP TABLE IF EXISTS MEMORY.CS99;
CREATE TABLE MEMORY.CS99 AS
SELECT p.C_FUNC AS RC_FUNC,
       ROUND(SUM(CASE WHEN p.C_TIPO = 'A' THEN COALESCE(p.VSUJ, 0) ELSE 0 END), 2) AS RRENDIMENTO,
       ROUND(SUM(CASE WHEN p.C_GRUP = 31 THEN p.TOTA ELSE 0 END), 2) AS RIRS,
       ROUND(SUM(CASE WHEN p.C_GRUP = 35 THEN p.TOTA ELSE 0 END), 2) AS RSOBRETAXA
FROM proc p
WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
GROUP BY p.C_FUNC
ORDER BY p.C_FUNC;
