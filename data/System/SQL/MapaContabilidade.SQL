-- Accounting map: the processed amounts of the period per establishment, cost centre,
-- Social Security centre and item, with the ledger accounts they post to.
-- An employee whose category is a managers' one (cate.GERE = 'S': managers and members of
-- the statutory bodies) posts to the managers' accounts: the item's (DPOCG, CPOCG), then its
-- group's, then the company's (:ParFirmDPOCG, :ParFirmCPOCG). Everyone else posts to the
-- staff accounts: the item's (DPOCP, CPOCP), then its group's, then the company's
-- (:ParFirmDPOCP, :ParFirmCPOCP). A company or an item that keeps no managers' accounts
-- posts its managers to the staff accounts rather than to none.
-- At the company's level an earning or an employer's charge is debited to the expense
-- account, a deduction to the wages payable account, and an earning is credited to the
-- wages payable account.
-- Every line is one double entry: its amount is debited to its debit account and credited
-- to its credit account (earnings: expense against wages payable; deductions and
-- contributions: wages payable against what is owed to the state, the union, the insurer;
-- employer's charges: expense against what is owed), so the map's debits equal its credits.
-- With :ParP_RESU the map ends with one line per account (RRESUMO = 1): what the lines
-- debit to it (RRESDEB) and credit to it (RRESCRE).
-- Parameters: :ParP_PROC_I, :ParP_PROC_F, :ParP_ESTA, :ParP_CUST (0: all), :ParP_REGI_I,
-- :ParP_REGI_F, :ParP_RESU, :ParFirmDPOCP, :ParFirmCPOCP, :ParFirmDPOCG, :ParFirmCPOCG.
-- Needs MEMORY.CS98 (abon) and MEMORY.CS97 (grup).
DROP TABLE IF EXISTS MEMORY.CS99;
CREATE TABLE MEMORY.CS99 AS
SELECT 0 AS RRESUMO, f.C_ESTA AS RC_ESTA, f.C_CUST AS RC_CUST, f.C_CRSS AS RC_CRSS, p.C_GRUP AS RC_GRUP,
       p.C_ABON AS RC_ABON, 0 AS RC_FUNC, p.C_TIPO AS RC_TIPO,
       COALESCE(CASE WHEN f.GERENTE THEN
                    COALESCE(NULLIF(a.DPOCG, ''), NULLIF(g.DPOC, ''),
                             NULLIF(CASE WHEN p.C_TIPO IN ('B', 'C') THEN :ParFirmCPOCG ELSE :ParFirmDPOCG END, ''))
                END,
                NULLIF(a.DPOCP, ''), NULLIF(g.DPOC, ''),
                CASE WHEN p.C_TIPO IN ('B', 'C') THEN :ParFirmCPOCP ELSE :ParFirmDPOCP END, '') AS RCONTADEB,
       COALESCE(CASE WHEN f.GERENTE THEN
                    COALESCE(NULLIF(a.CPOCG, ''), NULLIF(g.CPOC, ''),
                             NULLIF(CASE WHEN p.C_TIPO = 'A' THEN :ParFirmCPOCG ELSE '' END, ''))
                END,
                NULLIF(a.CPOCP, ''), NULLIF(g.CPOC, ''),
                CASE WHEN p.C_TIPO = 'A' THEN :ParFirmCPOCP ELSE '' END, '') AS RCONTACRE,
       ROUND(SUM(p.TOTA), 2) AS RDEBITO,
       ROUND(SUM(p.TOTA), 2) AS RCREDITO,
       0.0 AS RRESDEB, 0.0 AS RRESCRE
FROM proc p
JOIN (SELECT e.*, COALESCE(c.GERE, 'N') = 'S' AS GERENTE
      FROM func e LEFT JOIN cate c ON c.CODI = e.C_CATE) f ON f.CODI = p.C_FUNC
LEFT JOIN MEMORY.CS98 a ON a.CODI = p.C_ABON
LEFT JOIN MEMORY.CS97 g ON g.CODI = p.C_GRUP
WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
  AND (:ParP_ESTA = 0 OR f.C_ESTA = :ParP_ESTA)
  AND (:ParP_CUST = 0 OR f.C_CUST = :ParP_CUST)
  AND f.C_REGI BETWEEN :ParP_REGI_I AND :ParP_REGI_F
GROUP BY f.C_ESTA, f.C_CUST, f.C_CRSS, p.C_GRUP, p.C_ABON, p.C_TIPO, RCONTADEB, RCONTACRE
-- Nothing is posted for nothing: the union and insurance lines of people with neither stay out.
HAVING ROUND(SUM(p.TOTA), 2) <> 0
ORDER BY f.C_ESTA, f.C_CUST, p.C_TIPO, p.C_GRUP, p.C_ABON, RCONTADEB, RCONTACRE;

INSERT INTO MEMORY.CS99
SELECT 1, 0, 0, 0, 0, 0, 0, '', RCONTA, '', 0.0, 0.0, ROUND(SUM(RDEB), 2), ROUND(SUM(RCRE), 2)
FROM (SELECT RCONTADEB AS RCONTA, RDEBITO AS RDEB, 0.0 AS RCRE FROM MEMORY.CS99 WHERE RRESUMO = 0
      UNION ALL
      SELECT RCONTACRE, 0.0, RCREDITO FROM MEMORY.CS99 WHERE RRESUMO = 0)
WHERE :ParP_RESU <> 0
GROUP BY RCONTA
ORDER BY RCONTA;
