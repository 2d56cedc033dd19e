-- Payslips of one processing month.
-- CS98: the employees of the range that have run lines in the month, in number order
--       (the order in which payslips are numbered).
-- CS99: the year-to-date figures of each of them, from 1 January to the end of the month,
--       keyed by employee number.
DROP TABLE IF EXISTS MEMORY.CS98;
DROP TABLE IF EXISTS MEMORY.CS99;

CREATE TABLE MEMORY.CS98 AS
  SELECT DISTINCT p.C_FUNC AS RRC_FUNC
    FROM proc p
   WHERE p.C_FUNC BETWEEN :ParP_FUNC_I AND :ParP_FUNC_F
     AND p.DATA BETWEEN date(:ParP_DATA_F, 'start of month') AND :ParP_DATA_F
   ORDER BY p.C_FUNC;

CREATE TABLE MEMORY.CS99 AS
  SELECT p.C_FUNC AS RRC_FUNC,
         ROUND(SUM(CASE WHEN p.C_TIPO = 'A' THEN p.TOTA ELSE 0 END), 2) AS ACU_ABON,
         ROUND(SUM(CASE WHEN p.C_TIPO = 'B' THEN p.TOTA ELSE 0 END), 2) AS ACU_DESC,
         ROUND(SUM(CASE WHEN p.C_TIPO = 'A' THEN p.VSUJ ELSE 0 END), 2) AS ACU_VSUJ,
         ROUND(SUM(CASE WHEN p.C_TIPO = 'C' AND p.C_GRUP = 30 THEN p.TOTA ELSE 0 END), 2) AS ACU_SEGS,
         ROUND(SUM(CASE WHEN p.C_TIPO = 'C' AND p.C_GRUP IN (31, 35) THEN p.TOTA ELSE 0 END), 2) AS ACU_IRS,
         ROUND(SUM(CASE WHEN p.C_TIPO = 'C' AND p.C_GRUP IN (32, 33, 34) THEN p.TOTA ELSE 0 END), 2) AS ACU_OUTR,
         ROUND(SUM(CASE WHEN p.C_TIPO = 'A' THEN p.TOTA
                        WHEN p.C_TIPO = 'B' THEN -p.TOTA
                        WHEN p.C_TIPO = 'C' AND p.C_GRUP BETWEEN 30 AND 35 THEN -p.TOTA
                        ELSE 0 END), 2) AS ACU_LIQ
    FROM proc p
   WHERE p.C_FUNC IN (SELECT RRC_FUNC FROM MEMORY.CS98)
     AND p.DATA BETWEEN :ParP_DATA_I AND :ParP_DATA_F
   GROUP BY p.C_FUNC;

CREATE UNIQUE INDEX MEMORY.CS99_KEY_1 ON CS99 (RRC_FUNC);
