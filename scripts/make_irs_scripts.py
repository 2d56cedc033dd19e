#!/usr/bin/env python3
"""Writes the dated income-tax table scripts of "data/System/SQL IRS" from the CSV tables.

Each period and zone becomes one script, IRS_<zone>_<start>.sql, that replaces the rows of
that period and zone in IRS_DATADA and records the period, its legal basis and the script's
version in IRS_PERIODOS. The program runs a script again only when its version is newer
than the one recorded, so a corrected table is shipped by raising VERSION below (or the
version line of a single script) and nothing else.

Usage: scripts/make_irs_scripts.py CSV_DIR [OUT_DIR]
CSV_DIR holds the CSV files named in PERIODS (layout CODI,ATE,Taxa_marginal,Abate_valor,
Abate_fator1,Abate_fator2,Abate_dependentes). The copies the tests use live in
tests/fixtures/irs.
"""

import csv
import os
import sys

VERSION = 1

ZONES = {"continente": (0, "Continente"), "acores": (1, "Região Autónoma dos Açores"),
         "madeira": (2, "Região Autónoma da Madeira")}

# file, zone, first day, last day (None: until replaced), legal basis
PERIODS = [
    ("irs_2023_v2_continente.csv", "continente", "2023-07-01", "2023-12-31",
     "Despacho n.º 14043-B/2022, alterado pelo Despacho n.º 4930/2023"),
    ("irs_2024_p1_jan-ago_continente.csv", "continente", "2024-01-01", "2024-08-31",
     "Tabelas do Continente de 2024, janeiro a agosto (transcrição de terceiros, confiança média)"),
    ("irs_2024_p2_set-out_continente.csv", "continente", "2024-09-01", "2024-10-31",
     "Tabelas do Continente, setembro e outubro de 2024 (transcrição de terceiros, confiança média)"),
    ("irs_2024_p3_nov-dez_continente.csv", "continente", "2024-11-01", "2024-12-31",
     "Tabelas do Continente, novembro e dezembro de 2024 (transcrição de terceiros, confiança média)"),
    ("irs_2024_p1_jan-ago_acores.csv", "acores", "2024-01-01", "2024-08-31",
     "Tabelas dos Açores de 2024 (uma transcrição, confiança baixa a média)"),
    ("irs_2024_p2_set-out_acores.csv", "acores", "2024-09-01", "2024-10-31",
     "Tabelas dos Açores, setembro e outubro de 2024 (uma transcrição)"),
    ("irs_2024_p3_nov-dez_acores_SEM_TABELA_VII.csv", "acores", "2024-11-01", "2024-12-31",
     "Tabelas dos Açores, novembro e dezembro de 2024 (sem a Tabela VII)"),
    ("irs_2024_p2_set-out_madeira_SEM_TABELA_VII.csv", "madeira", "2024-09-01", "2024-10-31",
     "Tabelas da Madeira, setembro e outubro de 2024 (sem a Tabela VII)"),
    ("irs_2025_p1_jan-jul_continente.csv", "continente", "2025-01-01", "2025-07-31",
     "Tabelas do Continente, janeiro a julho de 2025 (duas transcrições concordantes)"),
    ("irs_2025_p2_ago-set_continente.csv", "continente", "2025-08-01", "2025-09-30",
     "Tabelas do Continente, agosto e setembro de 2025"),
    ("irs_2025_p3_out-dez_continente_SEM_TABELAS_II_III.csv", "continente", "2025-10-01", "2025-12-31",
     "Tabelas do Continente, outubro a dezembro de 2025 (sem as Tabelas II e III)"),
    ("irs_2025_p1_jan-jul_acores.csv", "acores", "2025-01-01", "2025-07-31",
     "Tabelas dos Açores, janeiro a julho de 2025"),
    ("irs_2025_p2_ago-set_acores.csv", "acores", "2025-08-01", "2025-09-30", "Despacho n.º 9778-B/2025"),
    ("irs_2025_p3_out-dez_acores_SEM_TABELAS_I_II.csv", "acores", "2025-10-01", "2025-12-31",
     "Despacho n.º 9778-B/2025, outubro a dezembro (sem as Tabelas I e II)"),
    ("irs_2025_p1_jan-jul_madeira.csv", "madeira", "2025-01-01", "2025-07-31",
     "Tabelas da Madeira, janeiro a julho de 2025"),
    ("irs_2025_p2_ago-set_madeira.csv", "madeira", "2025-08-01", "2025-09-30",
     "Tabelas da Madeira, agosto e setembro de 2025"),
    ("irs_2025_p3_out-dez_madeira_SEM_TABELAS_I_II_III.csv", "madeira", "2025-10-01", "2025-12-31",
     "Tabelas da Madeira, outubro a dezembro de 2025 (sem as Tabelas I, II e III)"),
    ("irs_2026_continente.csv", "continente", "2026-01-01", None, "Despacho n.º 233-A/2026"),
    ("irs_2026_acores.csv", "acores", "2026-01-01", None, "Despacho n.º 1179/2026"),
    ("irs_2026_madeira.csv", "madeira", "2026-01-01", None,
     "Despacho n.º 19/2026 (JORAM), retificado pela Declaração de Retificação n.º 10/2026"),
]

HEADER = ["CODI", "ATE", "Taxa_marginal", "Abate_valor", "Abate_fator1", "Abate_fator2", "Abate_dependentes"]


def sql_text(s):
    return "'" + s.replace("'", "''") + "'"


def number(s):
    float(s)  # refuses anything that is not a number
    return s.strip()


def script_for(csv_dir, name, zone_key, first, last, basis):
    zone, zone_name = ZONES[zone_key]
    with open(os.path.join(csv_dir, name), newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if rows[0] != HEADER:
        raise SystemExit(f"{name}: unexpected header {rows[0]}")
    rows = [r for r in rows[1:] if r]
    codes = sorted({int(r[0]) for r in rows})
    out = []
    out.append(f"-- versão: {VERSION}")
    out.append("-- Tabelas de retenção na fonte de IRS, trabalho dependente, " + zone_name + ",")
    out.append("-- rendimentos pagos ou colocados à disposição de " + first +
               (" a " + last if last else " em diante (até serem substituídas)") + ".")
    out.append("-- Base legal: " + basis + ".")
    out.append("-- Origem dos valores: " + name + " (ver SOURCES.md e TABLES.md dos dados de IRS).")
    out.append("-- Códigos presentes: " + ", ".join(str(c) for c in codes) +
               ". Uma situação sem linhas neste período é recusada no processamento.")
    out.append("-- Gerado por scripts/make_irs_scripts.py; pode ser executado de novo: as linhas do")
    out.append("-- período e da zona são apagadas e inseridas outra vez.")
    out.append("")
    out.append(f"DELETE FROM IRS_DATADA WHERE ZONA = {zone} AND INICIO = '{first}';")
    out.append(f"DELETE FROM IRS_PERIODOS WHERE ZONA = {zone} AND INICIO = '{first}';")
    out.append("")
    out.append("INSERT INTO IRS_DATADA (ZONA, INICIO, CODI, ATE, Taxa_marginal, Abate_valor, Abate_fator1, "
               "Abate_fator2, Abate_dependentes) VALUES")
    values = []
    for r in rows:
        values.append(f"  ({zone}, '{first}', {int(r[0])}, " + ", ".join(number(x) for x in r[1:]) + ")")
    out.append(",\n".join(values) + ";")
    out.append("")
    out.append("INSERT INTO IRS_PERIODOS (ZONA, INICIO, FIM, DESCR, SCRIPT, VERSAO) VALUES")
    script = script_name(zone_key, first)
    out.append(f"  ({zone}, '{first}', " + (f"'{last}'" if last else "NULL") + ", " + sql_text(basis) + ", " +
               sql_text(script) + f", {VERSION});")
    return script, "\n".join(out) + "\n"


def script_name(zone_key, first):
    return f"IRS_{zone_key.upper()}_{first}.sql"


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    csv_dir = sys.argv[1]
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "data", "System",
                                                                  "SQL IRS")
    for name, zone_key, first, last, basis in PERIODS:
        script, text = script_for(csv_dir, name, zone_key, first, last, basis)
        with open(os.path.join(out_dir, script), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print(script)


if __name__ == "__main__":
    main()
