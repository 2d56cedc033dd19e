-- Linhas iniciais da base de dados comum (Std_DbFirmas.abs).
-- Executado pelo tavernix-mkdb depois de criar as tabelas a partir do dicionário.
--
-- Os códigos das tabelas dos Quadros de Pessoal / Relatório Único (habi.CodigoQP,
-- prof.CodigoQP, prof.CodigoProf, irt.CodIRCT) ficam com os valores por omissão: as
-- tabelas de codificação oficiais não acompanham o programa e cada empresa deve
-- preenchê-los a partir da publicação oficial.

-- Grupos de abonos e descontos. O tipo segue o grupo: 20-29 "B", 30-39 "C", 40-49 "D",
-- os restantes "A". Os grupos 1, 2, 4, 5, 10, 20, 21, 30 a 35, 40 e 41 têm papel fixo
-- no cálculo dos vencimentos.
INSERT INTO grup (CODI, C_TIPO, DESC, DPOC, CPOC) VALUES
  ( 1, 'A', 'Vencimento',                NULL,   NULL),
  ( 2, 'A', 'Alimentação',               NULL,   NULL),
  ( 3, 'A', 'Diuturnidades',             NULL,   NULL),
  ( 4, 'A', 'Subsídio de Férias',        NULL,   NULL),
  ( 5, 'A', 'Subsídio de Natal',         NULL,   NULL),
  ( 6, 'A', 'Comissões e prémios',       NULL,   NULL),
  ( 7, 'A', 'Ajudas de custo',           NULL,   NULL),
  ( 8, 'A', 'Outros abonos',             NULL,   NULL),
  (10, 'A', 'Retenção autónoma (IRS)',   NULL,   NULL),
  (20, 'B', 'Faltas (vencimento)',       NULL,   NULL),
  (21, 'B', 'Faltas (alimentação)',      NULL,   NULL),
  (22, 'B', 'Outros descontos',          NULL,   NULL),
  (23, 'B', 'Adiantamentos',             NULL,   '2781'),
  (30, 'C', 'Seg. Social (Funcionário)', NULL,   '245'),
  (31, 'C', 'I.R.S.',                    NULL,   '2421'),
  (32, 'C', 'Imposto do Selo',           NULL,   '2428'),
  (33, 'C', 'Sindicato',                 NULL,   '2781'),
  (34, 'C', 'Seguro',                    NULL,   '2781'),
  (35, 'C', 'Sobretaxa',                 NULL,   '2421'),
  (40, 'D', 'Seg. Social (Patronato)',   '635',  '245'),
  (41, 'D', 'Seguro (Patronato)',        '636',  '2781');

-- Abonos e faltas.
-- Q_FORM: 1 definido pelo utilizador, 2 uma unidade, 3 dias de vencimento, 4 dias de alimentação.
-- V_FORM: 1 definido pelo utilizador, 2 um dia de vencimento, 3 um dia de alimentação,
--         4 uma hora de vencimento, 5 uma diuturnidade (perc = percentagem aplicada).
-- I_FORM: 1 valor de ISEN por unidade, 2 6,00 € por dia (subsídio de refeição em dinheiro),
--         3 5% do vencimento base (abono para falhas), 4 50,20 € por dia (ajudas de custo),
--         5 9,60 € por dia (subsídio de refeição em vales ou cartão), 6 5,20 € por dia.
-- C_NATU: natureza do rendimento na Declaração Mensal de Remunerações
--         (1 P, 2 C, 3 D, 4 N, 5 F, 6 X, 7 A, 8 B, 9 2, 10 M, 11 O, 12 6, 14 R, 15 S, 16 T).
-- Trabalho suplementar e diferenças de anos anteriores ficam no grupo 10: são tributados
-- autonomamente à taxa da remuneração do mês.
-- Os códigos 1 (vencimento base) e 3 (subsídio de refeição em dinheiro, pelo valor diário
-- da ficha do funcionário) são os que a ficha de um funcionário novo acrescenta sozinha.
-- As faltas ao subsídio de refeição usam a mesma isenção do subsídio, para que a parte
-- sujeita descontada seja a que foi paga.
INSERT INTO abon (CODI, C_GRUP, C_TIPO, DESC, perc, Q_FORM, V_FORM, I_FORM,
                  SEGS, IRS, SELO, SIND, SEGU, COLU, ISEN, C_COMP,
                  DPOCG, CPOCG, DPOCP, CPOCP, C_NATU, IRS2, SEGS_P00, SEGS_P50) VALUES
  ( 1,  1, 'A', 'Vencimento base',          100, 3, 2, 1, 1, 1, 0, 1, 1, 1, 0,    0, '6311', '2311', '6321', '2312',  1, 0, 0, 0),
  ( 2,  2, 'A', 'Subs. refeição (cartão)',  100, 4, 3, 5, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 14, 0, 0, 0),
  ( 3,  2, 'A', 'Subsídio de refeição',     100, 4, 3, 2, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 14, 0, 0, 0),
  ( 4,  4, 'A', 'Subsídio de férias',       100, 3, 2, 1, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312',  5, 0, 0, 0),
  ( 5,  5, 'A', 'Subsídio de Natal',        100, 3, 2, 1, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312',  4, 0, 0, 0),
  ( 6,  3, 'A', 'Diuturnidades',            100, 1, 5, 1, 1, 1, 0, 1, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 10, 0, 0, 0),
  ( 7, 10, 'A', 'Trab. supl. 1.ª hora',     125, 1, 4, 1, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 15, 0, 0, 0),
  ( 8, 10, 'A', 'Trab. supl. horas seg.', 137.5, 1, 4, 1, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 15, 0, 0, 0),
  ( 9, 10, 'A', 'Trab. supl. dia descanso', 150, 1, 4, 1, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 15, 0, 0, 0),
  (10,  8, 'A', 'Trabalho nocturno',         25, 1, 4, 1, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 16, 0, 0, 0),
  (11,  6, 'A', 'Comissões',                100, 2, 1, 1, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312',  2, 0, 0, 0),
  (12,  6, 'A', 'Prémio de produtividade',  100, 2, 1, 1, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312',  8, 0, 0, 0),
  (13,  6, 'A', 'Prémio anual',             100, 2, 1, 1, 1, 1, 0, 0, 0, 1, 0,    0, '6311', '2311', '6321', '2312', 11, 0, 0, 0),
  (14,  7, 'A', 'Ajudas de custo',          100, 1, 1, 4, 1, 1, 0, 0, 0, 1, 0,    0, '6251', '2311', '6251', '2312',  7, 0, 0, 0),
  (15,  7, 'A', 'Km em viatura própria',    100, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0.36, 0, '6251', '2311', '6251', '2312',  7, 0, 0, 0),
  (16,  8, 'A', 'Abono para falhas',        100, 2, 1, 3, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 10, 0, 0, 0),
  (17,  8, 'A', 'Subsídio de turno',        100, 2, 1, 1, 1, 1, 0, 1, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 10, 0, 0, 0),
  (18,  8, 'A', 'Isenção de horário',       100, 2, 1, 1, 1, 1, 0, 1, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 10, 0, 0, 0),
  (19,  8, 'A', 'Férias não gozadas',       100, 1, 2, 1, 1, 1, 0, 0, 0, 1, 0,    0, '6311', '2311', '6321', '2312',  9, 0, 0, 0),
  (20, 10, 'A', 'Diferenças de vencimento', 100, 2, 1, 1, 1, 1, 0, 0, 1, 1, 0,    0, '6311', '2311', '6321', '2312', 12, 0, 0, 0),
  (21,  8, 'A', 'Compensação por cessação', 100, 2, 1, 1, 0, 1, 0, 0, 0, 1, 0,    0, '6311', '2311', '6321', '2312',  3, 0, 0, 0),
  (32, 20, 'B', 'Falta (dias vencimento)',  100, 1, 2, 1, 1, 1, 0, 1, 1, 1, 0,    0, NULL,   NULL,   NULL,   NULL,    1, 0, 0, 0),
  (33, 20, 'B', 'Falta (horas vencimento)', 100, 1, 4, 1, 1, 1, 0, 1, 1, 1, 0,    0, NULL,   NULL,   NULL,   NULL,    1, 0, 0, 0),
  (34, 20, 'B', 'Baixa por doença (dias)',  100, 1, 2, 1, 1, 1, 0, 1, 1, 1, 0,    0, NULL,   NULL,   NULL,   NULL,    1, 0, 0, 0),
  (35, 21, 'B', 'Falta (dias alimentação)', 100, 1, 3, 2, 1, 1, 0, 0, 1, 1, 0,    0, NULL,   NULL,   NULL,   NULL,   14, 0, 0, 0),
  (36, 21, 'B', 'Falta alimentação cartão', 100, 1, 3, 5, 1, 1, 0, 0, 1, 1, 0,    0, NULL,   NULL,   NULL,   NULL,   14, 0, 0, 0),
  (40, 23, 'B', 'Adiantamento',             100, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0,    0, NULL,   NULL,   NULL,   NULL,    NULL, 0, 0, 0),
  (41, 22, 'B', 'Penhora de vencimento',    100, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0,    0, NULL,   NULL,   NULL,   NULL,    NULL, 0, 0, 0),
  (42, 22, 'B', 'Outros descontos',         100, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0,    0, NULL,   NULL,   NULL,   NULL,    NULL, 0, 0, 0);

-- Trabalho suplementar: retido à parte do vencimento do mês, a metade da taxa desde 2025.
UPDATE abon SET HEXT = 1 WHERE CODI IN (7, 8, 9);

-- Situações na profissão (descrição até 10 caracteres).
INSERT INTO situ (CODI, DESC, LOCK) VALUES
  (1, 'Sem termo',  0),
  (2, 'A termo',    0),
  (3, 'Temporário', 0),
  (4, 'Estagiário', 0),
  (5, 'Gerente',    0);

-- Habilitações literárias (descrição até 20 caracteres).
INSERT INTO habi (CODI, DESC, LOCK) VALUES
  (1, 'Sem escolaridade',     0),
  (2, '1.º ciclo (4.º ano)',  0),
  (3, '2.º ciclo (6.º ano)',  0),
  (4, '3.º ciclo (9.º ano)',  0),
  (5, 'Secundário (12.º)',    0),
  (6, 'Pós-secundário',       0),
  (7, 'Bacharelato',          0),
  (8, 'Licenciatura',         0),
  (9, 'Mestrado',             0),
  (10, 'Doutoramento',        0);

-- Profissões (descrição até 30 caracteres).
INSERT INTO prof (CODI, DESC, LOCK) VALUES
  ( 1, 'Gerente',                        0),
  ( 2, 'Director de serviços',           0),
  ( 3, 'Contabilista',                   0),
  ( 4, 'Técnico administrativo',         0),
  ( 5, 'Empregado de escritório',        0),
  ( 6, 'Rececionista',                   0),
  ( 7, 'Vendedor',                       0),
  ( 8, 'Operador de caixa',              0),
  ( 9, 'Cozinheiro',                     0),
  (10, 'Empregado de mesa',              0),
  (11, 'Empregado de limpeza',           0),
  (12, 'Motorista',                      0),
  (13, 'Operário fabril',                0),
  (14, 'Servente',                       0);

-- Sindicatos: o código 1 é o dos trabalhadores não sindicalizados e não se apaga.
INSERT INTO sind (CODI, DESC, CPOC, LOCK) VALUES
  (1, 'Não sindicalizado', NULL, 1);

-- Instrumentos de regulamentação colectiva: o código 1 é o de quem não tem IRCT aplicável.
INSERT INTO irt (CODI, DESC, NUME, DATA) VALUES
  (1, 'Sem IRCT - Código do Trabalho', NULL, NULL);

-- Utilizadores protegidos. A chave inicial é vazia; o tavernix-mkdb grava em UserPass o
-- resumo Argon2id da chave vazia (nunca a chave legível) para cada linha sem resumo.
INSERT INTO Utilizadores (UserName, UserPass, IsSupervisor, Lock) VALUES
  ('SUPERVISOR', NULL, 1, 1),
  ('NORMAL',     NULL, 0, 1);
