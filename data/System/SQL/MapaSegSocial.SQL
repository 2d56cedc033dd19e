-- Social Security monthly declaration (RC4008 v01).
-- Parameters: :ParCOVID100 (1 or 0), :ParCOVID050 (2 or 0), :ParCOVID000 (3 or 0),
--             :ParP_PROC_I, :ParP_PROC_F (ISO dates), :Par_RAZSOC (company name + 6 blanks).
-- Needs MEMORY.CS98 = the allowance items (abon) of the common database.
-- Leaves MEMORY.CS92 (one row per employee, reference month, nature and class) and
-- MEMORY.CS94, CS95, CS96 (groups of class 1, 2 and 3, in KEY_1 order).
--
-- What enters the declaration: the subject value (VSUJ) of the earning and deduction items
-- flagged "Segurança Social"; absences (type B) reduce the nature they belong to. The
-- employer's number and the establishment come from the employee's establishment (the
-- Social Security establishment number is the establishment code minus one, 0000 for the
-- head office, as in the staff tables). The SS portal wants names in capitals without
-- accents.

DROP TABLE IF EXISTS MEMORY.CS92;
DROP TABLE IF EXISTS MEMORY.CS94;
DROP TABLE IF EXISTS MEMORY.CS95;
DROP TABLE IF EXISTS MEMORY.CS96;
DROP TABLE IF EXISTS MEMORY.CS93;
DROP TABLE IF EXISTS MEMORY.CS91;

-- Lines of the period, one per employee, reference month, nature and class.
CREATE TABLE MEMORY.CS93 AS
SELECT p.C_FUNC AS RC_FUNC,
       CASE WHEN p.covid IS NULL OR p.covid <= 1 THEN 1 ELSE p.covid END AS RCovid,
       strftime('%Y%m', COALESCE(p.MREF, p.DATA)) AS R_MREFREM,
       CASE COALESCE(a.C_NATU, 0)
            WHEN 1 THEN 'P' WHEN 2 THEN 'C' WHEN 3 THEN 'D' WHEN 4 THEN 'N' WHEN 5 THEN 'F'
            WHEN 6 THEN 'X' WHEN 7 THEN 'A' WHEN 8 THEN 'B' WHEN 9 THEN '2' WHEN 10 THEN 'M'
            WHEN 11 THEN 'O' WHEN 12 THEN '6' WHEN 13 THEN 'H' WHEN 14 THEN 'R' WHEN 15 THEN 'S'
            WHEN 16 THEN 'T' WHEN 18 THEN 'I'
            ELSE CASE WHEN p.C_GRUP IN (2, 21) THEN 'R' WHEN p.C_GRUP = 4 THEN 'F'
                      WHEN p.C_GRUP = 5 THEN 'N' ELSE 'P' END
       END AS NAT,
       SUM(CASE WHEN p.C_TIPO = 'B' THEN -COALESCE(p.VSUJ, 0) ELSE COALESCE(p.VSUJ, 0) END) AS VAL,
       SUM(CASE WHEN p.C_GRUP = 1 AND p.QUAN > 1.5 AND p.QUAN <= 31 THEN p.QUAN ELSE 0 END) AS DIAS_VENC,
       SUM(CASE WHEN p.C_GRUP = 1 THEN 1 ELSE 0 END) AS LINHAS_VENC,
       SUM(CASE WHEN p.C_GRUP = 20 THEN COALESCE(p.QUAN, 0) ELSE 0 END) AS DIAS_FALTA
FROM proc p
JOIN MEMORY.CS98 a ON a.CODI = p.C_ABON
WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
  AND p.C_TIPO IN ('A', 'B')
  AND a.SEGS = 1
  AND ((COALESCE(p.covid, 0) <= 1 AND :ParCOVID100 = 1)
    OR (p.covid = 2 AND :ParCOVID050 = 2)
    OR (p.covid = 3 AND :ParCOVID000 = 3))
GROUP BY 1, 2, 3, 4;

-- The employees' names and birth dates once per employee: the name goes into capitals
-- without accents, which costs more than the whole selection when done per line.
DROP TABLE IF EXISTS MEMORY.CS91;
CREATE TABLE MEMORY.CS91 AS
SELECT f.CODI,
       UPPER(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
       REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(
         TRIM(COALESCE(f.NOME, '')),
         'á', 'a'), 'à', 'a'), 'â', 'a'), 'ã', 'a'), 'é', 'e'), 'ê', 'e'), 'í', 'i'), 'ó', 'o'), 'ô', 'o'), 'õ', 'o'),
         'ú', 'u'), 'ç', 'c'), 'Á', 'A'), 'À', 'A'), 'Â', 'A'), 'Ã', 'A'), 'É', 'E'), 'Ê', 'E'), 'Í', 'I'), 'Ó', 'O'),
         'Ô', 'O'), 'Õ', 'O'), 'Ú', 'U'), 'Ç', 'C'), 'ü', 'u'), 'Ü', 'U')) AS RNOMBEN,
       COALESCE(strftime('%Y%m%d', f.NASC), '') AS R_DATNASC
FROM func f
WHERE f.CODI IN (SELECT RC_FUNC FROM MEMORY.CS93);
CREATE INDEX MEMORY.CS91_CODI ON CS91 (CODI);

CREATE TABLE MEMORY.CS92 AS
SELECT l.RC_FUNC,
       l.RCovid,
       f.C_CRSS AS RC_CRSS,
       f.C_REGI AS RC_REGI,
       MAX(COALESCE(f.C_ESTA, 1) - 1, 0) AS R_NUMCONT2,
       TRIM(COALESCE(e.NCONTRIB, s.NCONTRIB, '')) AS R_NUMCONT1,
       TRIM(COALESCE(f.NSEGSOC, '')) AS RNUMBEN,
       n.RNOMBEN,
       n.R_DATNASC,
       l.R_MREFREM,
       CASE WHEN l.NAT IN ('P', '2', 'I') AND l.LINHAS_VENC > 0
            THEN MIN(30, MAX(0, (CASE WHEN l.DIAS_VENC > 0 THEN l.DIAS_VENC ELSE 30 END) - l.DIAS_FALTA))
            ELSE 0 END AS RDIASTRB,
       '0' AS RSINDIA,
       ' ' || l.NAT AS RNATREM,
       ROUND(l.VAL, 2) AS RVALREM,
       CASE WHEN l.VAL < 0 THEN '-' ELSE '0' END AS RSINREM,
       f.NOME AS NOME
FROM MEMORY.CS93 l
JOIN func f ON f.CODI = l.RC_FUNC
JOIN MEMORY.CS91 n ON n.CODI = l.RC_FUNC
LEFT JOIN esta e ON e.CODI = f.C_ESTA
LEFT JOIN esta s ON s.CODI = 1
ORDER BY l.RC_FUNC, l.R_MREFREM, l.RCovid, l.NAT;

DROP TABLE MEMORY.CS93;
DROP TABLE MEMORY.CS91;

-- Groups of one class: totals of the lines that go into the file (amount above 0.00) and the
-- total contribution at the group's rate, as the Social Security computes it.
CREATE TABLE MEMORY.CS94 AS
SELECT g.*, ROUND(g.RTOTREM * g.RTAXA / 100.0, 2) AS RTOTCON, '0' AS RSINCON
FROM (SELECT l.R_NUMCONT1, l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI,
             UPPER(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(:Par_RAZSOC, 'á', 'a'), 'à', 'a'), 'â', 'a'), 'ã', 'a'), 'é', 'e'), 'ê', 'e'), 'í', 'i'), 'ó', 'o'), 'ô', 'o'), 'õ', 'o'), 'ú', 'u'), 'ç', 'c'), 'Á', 'A'), 'À', 'A'), 'Â', 'A'), 'Ã', 'A'), 'É', 'E'), 'Ê', 'E'), 'Í', 'I'), 'Ó', 'O'), 'Ô', 'O'), 'Õ', 'O'), 'Ú', 'U'), 'Ç', 'C'), 'ü', 'u'), 'Ü', 'U')) AS RRAZSOC,
             strftime('%Y%m', :ParP_PROC_F) AS R_DATREM,
             ROUND(SUM(CASE WHEN ROUND(l.RVALREM, 2) > 0 THEN l.RVALREM ELSE 0 END), 2) AS RTOTREM,
             '0' AS RSINREM,
             COALESCE(r.FUNC, 0) + COALESCE(r.EMPR, 0) AS RTAXA
      FROM MEMORY.CS92 l LEFT JOIN regi r ON r.CODI = l.RC_REGI
      WHERE l.RCovid = 1
      GROUP BY l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI
      ORDER BY l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI) g;

CREATE TABLE MEMORY.CS95 AS
SELECT g.*, ROUND(g.RTOTREM * g.RTAXA / 100.0, 2) AS RTOTCON, '0' AS RSINCON
FROM (SELECT l.R_NUMCONT1, l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI,
             UPPER(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(:Par_RAZSOC, 'á', 'a'), 'à', 'a'), 'â', 'a'), 'ã', 'a'), 'é', 'e'), 'ê', 'e'), 'í', 'i'), 'ó', 'o'), 'ô', 'o'), 'õ', 'o'), 'ú', 'u'), 'ç', 'c'), 'Á', 'A'), 'À', 'A'), 'Â', 'A'), 'Ã', 'A'), 'É', 'E'), 'Ê', 'E'), 'Í', 'I'), 'Ó', 'O'), 'Ô', 'O'), 'Õ', 'O'), 'Ú', 'U'), 'Ç', 'C'), 'ü', 'u'), 'Ü', 'U')) AS RRAZSOC,
             strftime('%Y%m', :ParP_PROC_F) AS R_DATREM,
             ROUND(SUM(CASE WHEN ROUND(l.RVALREM, 2) > 0 THEN l.RVALREM ELSE 0 END), 2) AS RTOTREM,
             '0' AS RSINREM,
             COALESCE(r.FUNC, 0) + ROUND(COALESCE(r.EMPR, 0) * 0.5, 2) AS RTAXA
      FROM MEMORY.CS92 l LEFT JOIN regi r ON r.CODI = l.RC_REGI
      WHERE l.RCovid = 2
      GROUP BY l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI
      ORDER BY l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI) g;

CREATE TABLE MEMORY.CS96 AS
SELECT g.*, ROUND(g.RTOTREM * g.RTAXA / 100.0, 2) AS RTOTCON, '0' AS RSINCON
FROM (SELECT l.R_NUMCONT1, l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI,
             UPPER(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(:Par_RAZSOC, 'á', 'a'), 'à', 'a'), 'â', 'a'), 'ã', 'a'), 'é', 'e'), 'ê', 'e'), 'í', 'i'), 'ó', 'o'), 'ô', 'o'), 'õ', 'o'), 'ú', 'u'), 'ç', 'c'), 'Á', 'A'), 'À', 'A'), 'Â', 'A'), 'Ã', 'A'), 'É', 'E'), 'Ê', 'E'), 'Í', 'I'), 'Ó', 'O'), 'Ô', 'O'), 'Õ', 'O'), 'Ú', 'U'), 'Ç', 'C'), 'ü', 'u'), 'Ü', 'U')) AS RRAZSOC,
             strftime('%Y%m', :ParP_PROC_F) AS R_DATREM,
             ROUND(SUM(CASE WHEN ROUND(l.RVALREM, 2) > 0 THEN l.RVALREM ELSE 0 END), 2) AS RTOTREM,
             '0' AS RSINREM,
             COALESCE(r.FUNC, 0) AS RTAXA
      FROM MEMORY.CS92 l LEFT JOIN regi r ON r.CODI = l.RC_REGI
      WHERE l.RCovid = 3
      GROUP BY l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI
      ORDER BY l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI) g;

CREATE INDEX MEMORY.CS94_KEY_1 ON CS94 (R_NUMCONT2, RC_CRSS, RC_REGI);
CREATE INDEX MEMORY.CS95_KEY_1 ON CS95 (R_NUMCONT2, RC_CRSS, RC_REGI);
CREATE INDEX MEMORY.CS96_KEY_1 ON CS96 (R_NUMCONT2, RC_CRSS, RC_REGI);
