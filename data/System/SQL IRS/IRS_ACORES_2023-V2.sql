-- Tabelas de retenção na fonte de IRS, trabalho dependente, Região Autónoma dos Açores,
-- julho a dezembro de 2023 (Despacho n.º 14837-C/2022).
--
-- Este script cria a tabela com a mesma estrutura da tabela do Continente, mas SEM
-- LINHAS: os valores oficiais das tabelas dos Açores deste período não estavam
-- disponíveis quando o programa foi preparado, e nenhum valor foi inventado.
-- As linhas devem ser carregadas a partir da publicação oficial antes de processar
-- funcionários com residência fiscal nos Açores.
--
-- Colunas: CODI = número da tabela (1 a 10); ATE = limite superior, inclusive, da
-- remuneração mensal do escalão; Taxa_marginal em percentagem; parcela a abater fixa em
-- Abate_valor, ou Taxa_marginal × Abate_fator1 × (Abate_fator2 − R) quando Abate_valor
-- é 0; Abate_dependentes = parcela adicional por dependente.

CREATE TABLE IF NOT EXISTS "IRS_A_2023-V2" (
  "CODI" SMALLINT,
  "ATE" FLOAT,
  "Taxa_marginal" FLOAT,
  "Abate_valor" FLOAT,
  "Abate_fator1" FLOAT,
  "Abate_fator2" FLOAT,
  "Abate_dependentes" FLOAT
);
CREATE UNIQUE INDEX IF NOT EXISTS "IRS_A_2023-V2_KEY_1" ON "IRS_A_2023-V2" ("CODI", "ATE");
