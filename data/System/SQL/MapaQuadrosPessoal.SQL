-- Staff tables of the single annual report (October payroll).
-- Parameters: :ParP_PROC_I, :ParP_PROC_F (1 and 31 October, ISO dates), :ParESTA
--             (establishment, 0 = all).
-- Needs MEMORY.CS98 = the collective agreements (irt) and MEMORY.CS97 = the allowance
-- items (abon) of the common database.
-- Leaves MEMORY.CS99: one row per employee paid in October, ordered by establishment,
-- collective agreement and employee.
--
-- Base pay is the salary less the absences that reduce it; seniority payments are the
-- items valued by "1 Diuturnidade"; overtime is nature S (its quantity is the hours);
-- holiday and Christmas subsidies, bonuses and commissions are irregular; the meal allowance
-- (group 2 or nature R, less the absences of group 21) is reported on its own; every other
-- earning is a regular payment. Normal hours are the month's share of the weekly hours
-- (52 weeks / 12 months) less the hours of absence (absence days of a five-day week).

DROP TABLE IF EXISTS MEMORY.CS99;

CREATE TABLE MEMORY.CS99 AS
SELECT x.R_FUNC, x.R_ESTA, x.R_IRT,
       ROUND(x.V_BASE, 2) AS V_BASE, ROUND(x.V_DIUT, 2) AS V_DIUT, ROUND(x.V_REGU, 2) AS V_REGU,
       ROUND(x.V_IRRE, 2) AS V_IRRE, ROUND(x.V_EXTR, 2) AS V_EXTR, ROUND(x.V_REFE, 2) AS V_REFE,
       CASE WHEN x.V_BASE > 0 THEN MAX(0, ROUND(x.HORS * 52.0 / 12.0 - x.H_FALT)) ELSE 0 END AS H_NORM,
       ROUND(x.H_EXTR) AS H_EXTR,
       ROUND(x.H_FALT) AS H_FALT
FROM (SELECT p.C_FUNC AS R_FUNC,
             COALESCE(f.C_ESTA, 1) AS R_ESTA,
             COALESCE(NULLIF(TRIM(i.CodIRCT), ''), '00000') AS R_IRT,
             COALESCE(f.HORS, 0) AS HORS,
             SUM(CASE WHEN p.C_GRUP = 1 AND p.C_TIPO = 'A' THEN p.TOTA
                      WHEN p.C_GRUP = 20 AND p.C_TIPO = 'B' THEN -p.TOTA ELSE 0 END) AS V_BASE,
             SUM(CASE WHEN p.C_TIPO = 'A' AND p.C_GRUP <> 1 AND a.V_FORM = 5 THEN p.TOTA ELSE 0 END) AS V_DIUT,
             SUM(CASE WHEN p.C_TIPO = 'A' AND p.C_GRUP NOT IN (1, 2, 4, 5) AND COALESCE(a.V_FORM, 0) <> 5
                           AND COALESCE(a.C_NATU, 0) NOT IN (2, 4, 5, 6, 8, 11, 14, 15) THEN p.TOTA ELSE 0 END) AS V_REGU,
             SUM(CASE WHEN p.C_TIPO = 'A' AND p.C_GRUP NOT IN (1, 4, 5) AND COALESCE(a.V_FORM, 0) <> 5
                           AND (p.C_GRUP = 2 OR COALESCE(a.C_NATU, 0) = 14) THEN p.TOTA
                      WHEN p.C_TIPO = 'B' AND p.C_GRUP = 21 THEN -p.TOTA ELSE 0 END) AS V_REFE,
             SUM(CASE WHEN p.C_TIPO = 'A' AND p.C_GRUP <> 1 AND COALESCE(a.V_FORM, 0) <> 5
                           AND (p.C_GRUP IN (4, 5) OR COALESCE(a.C_NATU, 0) IN (2, 4, 5, 6, 8, 11)) THEN p.TOTA ELSE 0 END) AS V_IRRE,
             SUM(CASE WHEN p.C_TIPO = 'A' AND p.C_GRUP <> 1 AND COALESCE(a.V_FORM, 0) <> 5 AND a.C_NATU = 15 THEN p.TOTA ELSE 0 END) AS V_EXTR,
             SUM(CASE WHEN p.C_TIPO = 'A' AND p.C_GRUP <> 1 AND COALESCE(a.V_FORM, 0) <> 5 AND a.C_NATU = 15 THEN COALESCE(p.QUAN, 0) ELSE 0 END) AS H_EXTR,
             SUM(CASE WHEN p.C_TIPO = 'B' AND p.C_GRUP = 20 THEN COALESCE(p.QUAN, 0) * COALESCE(f.HORS, 0) / 5.0 ELSE 0 END) AS H_FALT
      FROM proc p
      JOIN func f ON f.CODI = p.C_FUNC
      LEFT JOIN MEMORY.CS98 i ON i.CODI = f.C_IRT
      LEFT JOIN MEMORY.CS97 a ON a.CODI = p.C_ABON
      WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
        AND (:ParESTA = 0 OR f.C_ESTA = :ParESTA)
        AND p.C_TIPO IN ('A', 'B')
      GROUP BY p.C_FUNC) x
ORDER BY x.R_ESTA, x.R_IRT, x.R_FUNC;
