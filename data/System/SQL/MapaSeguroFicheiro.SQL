-- Work-accident insurance statement (".eur" file of the insurers' association).
-- Parameters: :ParP_PROC_I, :ParP_PROC_F (ISO dates), :ParP_SEGU (insurance code of segu),
--             :Par_RAZSOC (company name + 6 blanks).
-- Needs MEMORY.CS98 = the allowance items (abon) and MEMORY.CS97 = the professions (prof)
-- of the common database.
-- Leaves MEMORY.CS92 (one row per employee, reference month and nature) and MEMORY.CS94
-- (one row per group, KEY_1 order). The records are those of the Social Security
-- declaration; the insurer's base is the subject value of the items flagged "Seguro".

DROP TABLE IF EXISTS MEMORY.CS92;
DROP TABLE IF EXISTS MEMORY.CS94;
DROP TABLE IF EXISTS MEMORY.CS93;
DROP TABLE IF EXISTS MEMORY.CS91;

CREATE TABLE MEMORY.CS93 AS
SELECT p.C_FUNC AS RC_FUNC,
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
JOIN func f ON f.CODI = p.C_FUNC
JOIN MEMORY.CS98 a ON a.CODI = p.C_ABON
WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
  AND p.C_TIPO IN ('A', 'B')
  AND a.SEGU = 1
  AND f.C_SEGU = :ParP_SEGU
GROUP BY 1, 2, 3;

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
       COALESCE(pr.CodigoProf, 0) AS Profissao,
       f.NOME AS NOME
FROM MEMORY.CS93 l
JOIN func f ON f.CODI = l.RC_FUNC
JOIN MEMORY.CS91 n ON n.CODI = l.RC_FUNC
LEFT JOIN esta e ON e.CODI = f.C_ESTA
LEFT JOIN esta s ON s.CODI = 1
LEFT JOIN MEMORY.CS97 pr ON pr.CODI = f.C_PROF
ORDER BY l.RC_FUNC, l.R_MREFREM, l.NAT;

DROP TABLE MEMORY.CS93;
DROP TABLE MEMORY.CS91;

-- Groups: the remunerations that go into the file, and the insurance charged on them in the
-- period (employee and employer lines).
CREATE TABLE MEMORY.CS94 AS
SELECT l.R_NUMCONT1, l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI,
       UPPER(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(:Par_RAZSOC, 'á', 'a'), 'à', 'a'), 'â', 'a'), 'ã', 'a'), 'é', 'e'), 'ê', 'e'), 'í', 'i'), 'ó', 'o'), 'ô', 'o'), 'õ', 'o'), 'ú', 'u'), 'ç', 'c'), 'Á', 'A'), 'À', 'A'), 'Â', 'A'), 'Ã', 'A'), 'É', 'E'), 'Ê', 'E'), 'Í', 'I'), 'Ó', 'O'), 'Ô', 'O'), 'Õ', 'O'), 'Ú', 'U'), 'Ç', 'C'), 'ü', 'u'), 'Ü', 'U')) AS RRAZSOC,
       strftime('%Y%m', :ParP_PROC_F) AS R_DATREM,
       ROUND(SUM(CASE WHEN ROUND(l.RVALREM, 2) > 0 THEN l.RVALREM ELSE 0 END), 2) AS RTOTREM,
       '0' AS RSINREM,
       ROUND(COALESCE((SELECT SUM(p.TOTA) FROM proc p JOIN func f2 ON f2.CODI = p.C_FUNC
                       WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F AND p.C_GRUP IN (34, 41)
                         AND f2.C_SEGU = :ParP_SEGU AND f2.C_CRSS = l.RC_CRSS AND f2.C_REGI = l.RC_REGI
                         AND MAX(COALESCE(f2.C_ESTA, 1) - 1, 0) = l.R_NUMCONT2), 0), 2) AS RTOTCON,
       '0' AS RSINCON,
       0 AS RTAXA
FROM MEMORY.CS92 l
GROUP BY l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI
ORDER BY l.R_NUMCONT2, l.RC_CRSS, l.RC_REGI;

CREATE INDEX MEMORY.CS94_KEY_1 ON CS94 (R_NUMCONT2, RC_CRSS, RC_REGI);
