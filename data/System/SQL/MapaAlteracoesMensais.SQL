-- Monthly changes: the lines of one processing that are not the employee's fixed items
-- (table auto), i.e. what was typed or changed for that month. Needs MEMORY.CS98 (abon).
-- Parameter: :ParP_PROC.
DROP TABLE IF EXISTS MEMORY.CS99;
CREATE TABLE MEMORY.CS99 AS
SELECT p.C_FUNC AS RC_FUNC, p.C_ABON AS RC_ABON, p.C_TIPO AS RC_TIPO,
       ROUND(SUM(COALESCE(p.QUAN, 0)), 2) AS RQUAN, ROUND(MAX(COALESCE(p.VALO, 0)), 4) AS RVALO,
       ROUND(SUM(p.TOTA), 2) AS RTOTA
FROM proc p
JOIN MEMORY.CS98 a ON a.CODI = p.C_ABON
WHERE p.DATA = :ParP_PROC
  AND p.C_TIPO IN ('A', 'B')
  AND NOT EXISTS (SELECT 1 FROM auto x WHERE x.C_FUNC = p.C_FUNC AND x.C_ABON = p.C_ABON)
GROUP BY p.C_FUNC, p.C_TIPO, p.C_ABON
ORDER BY p.C_FUNC, p.C_TIPO, p.C_ABON;
