-- Insurance map (printed list): one row per employee of the insurance with the base the
-- insurance was charged on in the period (the base of the computed employee insurance
-- lines) and the insurance charged to the employee and to the employer.
-- Parameters: :ParP_PROC_I, :ParP_PROC_F (ISO dates), :ParP_SEGU (insurance code).
-- Leaves MEMORY.CS99 (KEY_1 on RC_FUNC).

DROP TABLE IF EXISTS MEMORY.CS99;

CREATE TABLE MEMORY.CS99 AS
SELECT p.C_FUNC AS RC_FUNC,
       ROUND(SUM(CASE WHEN p.C_GRUP = 34 THEN COALESCE(p.VALO, 0) ELSE 0 END), 2) AS RVALREM,
       ROUND(SUM(CASE WHEN p.C_GRUP = 34 THEN COALESCE(p.TOTA, 0) ELSE 0 END), 2) AS RSEGFUNC,
       ROUND(SUM(CASE WHEN p.C_GRUP = 41 THEN COALESCE(p.TOTA, 0) ELSE 0 END), 2) AS RSEGEMPR
FROM proc p
JOIN func f ON f.CODI = p.C_FUNC
WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
  AND f.C_SEGU = :ParP_SEGU
GROUP BY p.C_FUNC
ORDER BY p.C_FUNC;

CREATE INDEX MEMORY.CS99_KEY_1 ON CS99 (RC_FUNC);
