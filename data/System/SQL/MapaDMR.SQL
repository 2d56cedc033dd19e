-- Monthly remuneration declaration to the tax authority (DMR).
-- Parameters: :ParP_FUNC_I, :ParP_FUNC_F (employee range), :ParP_ESTA, :ParP_CUST
--             (establishment and cost centre, 0 = all), :ParP_PROC_I, :ParP_PROC_F (ISO dates).
-- Needs MEMORY.CS98 = the allowance items (abon) of the common database.
-- Leaves MEMORY.CS99: one row per employee and income type, amounts in euros.
--
-- Pay of dependent work is income type "A", except the holiday subsidy (nature F) and the
-- Christmas subsidy (nature N), which the declaration lists apart (A3, A4); the exempt parts
-- of the meal allowance, travel allowances (nature A) and other regular monthly allowances
-- (nature M) go to the exempt columns, which the program declares as A21, A22 and A23, and
-- the share exempt under the young people's regime (proc.IRSJovemIsento) as A68. The
-- contributions go to the entity of the employee's regime (regi.NIPC_DMR). The subject part of a
-- line is its subject value when the item is flagged "I.R.S." (the holiday and Christmas
-- subsidies count with their whole total, as the withholding takes them); absences
-- (type B) reduce the column of their kind.
-- The IRS and contributions of each pay date are shared among the kinds of income paid on
-- that date: the subsidies' shares (IRS_F, IRS_N, SS_F, SS_N) go on their own lines, by their
-- part of the date's income subject to each; a subsidy paid on a date of its own carries that
-- date's whole withholding.

DROP TABLE IF EXISTS MEMORY.CS99;
DROP TABLE IF EXISTS MEMORY.CS93;

CREATE TABLE MEMORY.CS93 AS
SELECT p.C_FUNC AS FUNC,
       p.DATA AS DATA,
       CASE WHEN p.C_TIPO = 'B' THEN -1 ELSE 1 END AS SINAL,
       CASE WHEN a.C_NATU = 5 THEN 'SUBF'
            WHEN a.C_NATU = 4 THEN 'SUBN'
            WHEN p.C_GRUP IN (2, 21) OR a.C_NATU = 14 THEN 'ALIM'
            WHEN a.C_NATU = 7 THEN 'AJUD'
            WHEN a.C_NATU = 10 THEN 'REGU'
            WHEN p.C_GRUP IN (1, 20) THEN 'VENC'
            ELSE 'OUTR' END AS KIND,
       CASE WHEN a.IRS = 1 THEN (CASE WHEN p.C_GRUP IN (4, 5) THEN COALESCE(p.TOTA, 0) ELSE COALESCE(p.VSUJ, 0) END)
            ELSE 0 END AS SUJ,
       CASE WHEN a.IRS = 1 THEN COALESCE(p.TOTA, 0) - (CASE WHEN p.C_GRUP IN (4, 5) THEN COALESCE(p.TOTA, 0) ELSE COALESCE(p.VSUJ, 0) END)
            ELSE COALESCE(p.TOTA, 0) END AS ISE,
       CASE WHEN a.SEGS = 1 THEN COALESCE(p.TOTA, 0) ELSE 0 END AS SSB
FROM proc p
JOIN func f ON f.CODI = p.C_FUNC
JOIN MEMORY.CS98 a ON a.CODI = p.C_ABON
WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
  AND p.C_FUNC BETWEEN :ParP_FUNC_I AND :ParP_FUNC_F
  AND (:ParP_ESTA = 0 OR f.C_ESTA = :ParP_ESTA)
  AND (:ParP_CUST = 0 OR f.C_CUST = :ParP_CUST)
  AND p.C_TIPO IN ('A', 'B');

-- Per employee and pay date: the subsidies' part of the income subject to IRS and to
-- contributions, and the IRS and contributions withheld on that date.
DROP TABLE IF EXISTS MEMORY.CS97;
CREATE TABLE MEMORY.CS97 AS
SELECT d.FUNC, d.DATA,
       CASE WHEN d.ST > 0 THEN COALESCE(w.IRS, 0) * d.SF / d.ST ELSE 0 END AS IRS_F,
       CASE WHEN d.ST > 0 THEN COALESCE(w.IRS, 0) * d.SN / d.ST ELSE 0 END AS IRS_N,
       CASE WHEN d.BT > 0 THEN COALESCE(w.SS, 0) * d.BF / d.BT ELSE 0 END AS SS_F,
       CASE WHEN d.BT > 0 THEN COALESCE(w.SS, 0) * d.BN / d.BT ELSE 0 END AS SS_N
FROM (SELECT FUNC, DATA,
             SUM(CASE WHEN KIND = 'SUBF' THEN SINAL * SUJ ELSE 0 END) AS SF,
             SUM(CASE WHEN KIND = 'SUBN' THEN SINAL * SUJ ELSE 0 END) AS SN,
             SUM(SINAL * SUJ) AS ST,
             SUM(CASE WHEN KIND = 'SUBF' THEN SINAL * SSB ELSE 0 END) AS BF,
             SUM(CASE WHEN KIND = 'SUBN' THEN SINAL * SSB ELSE 0 END) AS BN,
             SUM(SINAL * SSB) AS BT
      FROM MEMORY.CS93 GROUP BY FUNC, DATA) d
LEFT JOIN (SELECT C_FUNC, DATA,
                  SUM(CASE WHEN C_GRUP = 31 THEN TOTA ELSE 0 END) AS IRS,
                  SUM(CASE WHEN C_GRUP = 30 THEN TOTA ELSE 0 END) AS SS
           FROM proc
           WHERE DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
           GROUP BY C_FUNC, DATA) w ON w.C_FUNC = d.FUNC AND w.DATA = d.DATA;

CREATE TABLE MEMORY.CS99 AS
SELECT t.FUNC AS "Número",
       'A  ' AS TipoRend,
       ROUND(COALESCE(k.VENC, 0), 2) AS Vencimento,
       ROUND(COALESCE(k.ALIM_S, 0), 2) AS "Alimentação SUJ",
       ROUND(COALESCE(k.AJUD_S, 0), 2) AS "AjudaCusto SUJ",
       ROUND(COALESCE(k.REGU_S, 0), 2) AS "OutrosAboReg SUJ",
       ROUND(COALESCE(k.OUTR, 0), 2) AS Outros,
       ROUND(COALESCE(k.SUBF, 0), 2) AS "Subsídio Férias",
       ROUND(COALESCE(k.SUBN, 0), 2) AS "Subsídio Natal",
       ROUND(t.JOVEM, 2) AS "IRS Jovem",
       ROUND(COALESCE(k.ALIM_I, 0), 2) AS "Alimentação ISE",
       ROUND(COALESCE(k.AJUD_I, 0), 2) AS "AjudaCusto ISE",
       ROUND(COALESCE(k.REGU_I, 0), 2) AS "OutrosAboReg ISE",
       ROUND(t.IRS, 2) AS "I.R.S.",
       ROUND(t.SS, 2) AS "Seg. Social",
       ROUND(t.SIND, 2) AS Sindicato,
       ROUND(t.SOBR, 2) AS Sobretaxa,
       ROUND(COALESCE(s.IRS_F, 0), 2) AS "IRS Férias",
       ROUND(COALESCE(s.IRS_N, 0), 2) AS "IRS Natal",
       ROUND(COALESCE(s.SS_F, 0), 2) AS "SS Férias",
       ROUND(COALESCE(s.SS_N, 0), 2) AS "SS Natal",
       t.ZONA AS Zona,
       t.LOCR AS Estrangeiro,
       COALESCE(r.NIPC_DMR, '') AS Entidade
FROM (SELECT p.C_FUNC AS FUNC,
             COALESCE(SUM(CASE WHEN p.C_GRUP = 31 THEN p.TOTA END), 0) AS IRS,
             COALESCE(SUM(CASE WHEN p.C_GRUP = 30 THEN p.TOTA END), 0) AS SS,
             COALESCE(SUM(CASE WHEN p.C_GRUP = 33 THEN p.TOTA END), 0) AS SIND,
             COALESCE(SUM(CASE WHEN p.C_GRUP = 35 THEN p.TOTA END), 0) AS SOBR,
             COALESCE(SUM(p.IRSJovemIsento), 0) AS JOVEM,
             MAX(f.C_REGI) AS REGI,
             MAX(COALESCE(f.ZONA, 0)) AS ZONA,
             MAX(CASE WHEN f.ESTR = 'S' THEN 1 ELSE 0 END) AS LOCR
      FROM proc p
      JOIN func f ON f.CODI = p.C_FUNC
      WHERE p.DATA BETWEEN :ParP_PROC_I AND :ParP_PROC_F
        AND p.C_FUNC BETWEEN :ParP_FUNC_I AND :ParP_FUNC_F
        AND (:ParP_ESTA = 0 OR f.C_ESTA = :ParP_ESTA)
        AND (:ParP_CUST = 0 OR f.C_CUST = :ParP_CUST)
      GROUP BY p.C_FUNC) t
LEFT JOIN (SELECT FUNC,
                  SUM(CASE WHEN KIND = 'VENC' THEN SINAL * SUJ ELSE 0 END) AS VENC,
                  SUM(CASE WHEN KIND = 'ALIM' THEN SINAL * SUJ ELSE 0 END) AS ALIM_S,
                  SUM(CASE WHEN KIND = 'AJUD' THEN SINAL * SUJ ELSE 0 END) AS AJUD_S,
                  SUM(CASE WHEN KIND = 'REGU' THEN SINAL * SUJ ELSE 0 END) AS REGU_S,
                  SUM(CASE WHEN KIND = 'OUTR' THEN SINAL * SUJ ELSE 0 END) AS OUTR,
                  SUM(CASE WHEN KIND = 'SUBF' THEN SINAL * SUJ ELSE 0 END) AS SUBF,
                  SUM(CASE WHEN KIND = 'SUBN' THEN SINAL * SUJ ELSE 0 END) AS SUBN,
                  SUM(CASE WHEN KIND = 'ALIM' THEN SINAL * ISE ELSE 0 END) AS ALIM_I,
                  SUM(CASE WHEN KIND = 'AJUD' THEN SINAL * ISE ELSE 0 END) AS AJUD_I,
                  SUM(CASE WHEN KIND = 'REGU' THEN SINAL * ISE ELSE 0 END) AS REGU_I
           FROM MEMORY.CS93 GROUP BY FUNC) k ON k.FUNC = t.FUNC
LEFT JOIN (SELECT FUNC, SUM(IRS_F) AS IRS_F, SUM(IRS_N) AS IRS_N, SUM(SS_F) AS SS_F, SUM(SS_N) AS SS_N
           FROM MEMORY.CS97 GROUP BY FUNC) s ON s.FUNC = t.FUNC
LEFT JOIN regi r ON r.CODI = t.REGI
ORDER BY t.FUNC;

DROP TABLE MEMORY.CS93;
DROP TABLE MEMORY.CS97;
