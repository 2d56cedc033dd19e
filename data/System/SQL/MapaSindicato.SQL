-- Union dues of one processing: the members of the union, the base the dues were charged on
-- and the dues withheld (group 33).
-- Parameters: :ParP_PROC (date), :ParP_SIND (union).
DROP TABLE IF EXISTS MEMORY.CS99;
CREATE TABLE MEMORY.CS99 AS
SELECT p.C_FUNC AS RC_FUNC,
       ROUND(SUM(COALESCE(p.VALO, 0)), 2) AS RBASE,
       ROUND(SUM(p.TOTA), 2) AS RQUOTA
FROM proc p
JOIN func f ON f.CODI = p.C_FUNC
WHERE p.DATA = :ParP_PROC AND f.C_SIND = :ParP_SIND AND p.C_GRUP = 33
GROUP BY p.C_FUNC
ORDER BY p.C_FUNC;
