-- Bank transfers: the net pay of one processing date of the employees paid through one
-- payment method, in employee order. Every employee with lines on that date is listed, nothing
-- to receive included: the transfer file names such an employee instead of leaving him out.
-- Parameters: :ParP_PROC (date), :ParP_PAGA (payment method).
DROP TABLE IF EXISTS MEMORY.CS99;
CREATE TABLE MEMORY.CS99 AS
SELECT p.C_FUNC AS RC_FUNC,
       ROUND(SUM(CASE WHEN p.C_TIPO = 'A' THEN p.TOTA WHEN p.C_TIPO IN ('B', 'C') THEN -p.TOTA ELSE 0 END), 2) AS RLIQUIDO
FROM proc p
JOIN func f ON f.CODI = p.C_FUNC
WHERE p.DATA = :ParP_PROC
  AND f.C_PAGA = :ParP_PAGA
GROUP BY p.C_FUNC
ORDER BY p.C_FUNC;
