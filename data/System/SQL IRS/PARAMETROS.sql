-- versão: 1
-- Parâmetros anuais da lei, cada um válido desde a data indicada até à linha seguinte do
-- mesmo código e zona (zona 0 Continente, 1 Açores, 2 Madeira; um código sem linha na zona
-- usa a do Continente). Linhas que já existem não são substituídas: um valor corrigido na
-- configuração do programa mantém-se quando chega uma versão nova deste script.
--
-- Fontes: salário mínimo e IAS, decretos-leis e portarias de cada ano; Açores, acréscimo
-- regional de 5 %; subsídio de refeição isento, Portaria 107-A/2023 e Portaria 51-B/2026/1
-- (cartão ou vales: 1,6 vezes o valor em dinheiro até 2024, 1,7 vezes desde 2025, Lei do
-- Orçamento do Estado para 2025); layoff, Código do Trabalho art. 305.º (até 3 vezes o
-- salário mínimo); retenção na fonte, despachos anuais das tabelas, CIRS art. 99.º-C
-- (trabalho suplementar a 50 % da taxa, desde 2025) e art. 12.º-B (IRS Jovem, até 55 IAS
-- por ano). Redução de novembro de 2026 (metade do valor das tabelas): Despacho
-- 12523-A/2026 (Continente), 12610-A/2026 (Açores), Despacho 434/2026 (Madeira).
-- Deduções por deficiência de dependentes e do cônjuge: valores de 2026 (n.º 5 do despacho
-- das tabelas); os de anos anteriores não foram confirmados.

INSERT OR IGNORE INTO PARAMETROS (CODI, ZONA, INICIO, VALO, DESCR) VALUES
  ('SMN', 0, '2022-01-01', 705.00, 'Salário mínimo nacional'),
  ('SMN', 0, '2023-01-01', 760.00, 'Salário mínimo nacional'),
  ('SMN', 0, '2024-01-01', 820.00, 'Salário mínimo nacional'),
  ('SMN', 0, '2025-01-01', 870.00, 'Salário mínimo nacional'),
  ('SMN', 0, '2026-01-01', 920.00, 'Salário mínimo nacional'),
  ('SMN', 1, '2022-01-01', 740.25, 'Salário mínimo regional (Açores)'),
  ('SMN', 1, '2023-01-01', 798.00, 'Salário mínimo regional (Açores)'),
  ('SMN', 1, '2024-01-01', 861.00, 'Salário mínimo regional (Açores)'),
  ('SMN', 1, '2025-01-01', 913.50, 'Salário mínimo regional (Açores)'),
  ('SMN', 1, '2026-01-01', 966.00, 'Salário mínimo regional (Açores)'),
  ('IAS', 0, '2023-01-01', 480.43, 'Indexante dos apoios sociais'),
  ('IAS', 0, '2024-01-01', 509.26, 'Indexante dos apoios sociais'),
  ('IAS', 0, '2025-01-01', 522.50, 'Indexante dos apoios sociais'),
  ('IAS', 0, '2026-01-01', 537.13, 'Indexante dos apoios sociais'),
  ('ALIM_DIN', 0, '2022-10-01', 5.20, 'Subsídio de refeição isento por dia, em dinheiro'),
  ('ALIM_DIN', 0, '2023-01-01', 6.00, 'Subsídio de refeição isento por dia, em dinheiro'),
  ('ALIM_DIN', 0, '2026-01-01', 6.15, 'Subsídio de refeição isento por dia, em dinheiro'),
  ('ALIM_CART', 0, '2022-10-01', 8.32, 'Subsídio de refeição isento por dia, cartão ou vales'),
  ('ALIM_CART', 0, '2023-01-01', 9.60, 'Subsídio de refeição isento por dia, cartão ou vales'),
  ('ALIM_CART', 0, '2025-01-01', 10.20, 'Subsídio de refeição isento por dia, cartão ou vales'),
  ('ALIM_CART', 0, '2026-01-01', 10.455, 'Subsídio de refeição isento por dia, cartão ou vales'),
  ('LAYOFF_MAX', 0, '2020-01-01', 1905.00, 'Layoff: retribuição máxima garantida (3 x SMN)'),
  ('LAYOFF_MAX', 0, '2023-01-01', 2280.00, 'Layoff: retribuição máxima garantida (3 x SMN)'),
  ('LAYOFF_MAX', 0, '2024-01-01', 2460.00, 'Layoff: retribuição máxima garantida (3 x SMN)'),
  ('LAYOFF_MAX', 0, '2025-01-01', 2610.00, 'Layoff: retribuição máxima garantida (3 x SMN)'),
  ('LAYOFF_MAX', 0, '2026-01-01', 2760.00, 'Layoff: retribuição máxima garantida (3 x SMN)'),
  ('IRS_RET', 0, '2023-01-01', 100, 'IRS: percentagem do valor das tabelas a reter'),
  ('IRS_RET', 0, '2026-11-01', 50, 'IRS: percentagem do valor das tabelas a reter (novembro de 2026)'),
  ('IRS_RET', 0, '2026-12-01', 100, 'IRS: percentagem do valor das tabelas a reter'),
  ('IRS_DEP3', 0, '2023-07-01', 1, 'IRS: pontos a menos na taxa marginal com 3 ou mais dependentes'),
  ('IRS_DEFDEP1', 0, '2024-01-01', 84.82, 'IRS: dedução por dependente deficiente (um titular)'),
  ('IRS_DEFDEP2', 0, '2024-01-01', 42.41, 'IRS: dedução por dependente deficiente (dois titulares)'),
  ('IRS_DEFCONJ', 0, '2024-01-01', 135.71, 'IRS: dedução por cônjuge deficiente'),
  ('IRS_HEXT', 0, '2025-01-01', 50, 'IRS: percentagem da taxa do mês no trabalho suplementar'),
  ('IRS_JOVEM', 0, '2025-01-01', 55, 'IRS Jovem: limite anual do rendimento isento, em IAS');
