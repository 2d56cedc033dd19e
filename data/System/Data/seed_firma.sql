-- Linhas iniciais de uma base de dados de firma (Std_Firma000.abs e Std_Firma999.abs).
-- Executado pelo tavernix-mkdb depois de criar as tabelas a partir do dicionário.
-- Um funcionário novo aponta para o código 1 de cada tabela (e para o meio de pagamento 2),
-- por isso estas linhas existem sempre.

INSERT INTO esta (CODI, NOME, NPES) VALUES
  (1, 'Sede', 0);

-- Meios de pagamento protegidos.
INSERT INTO paga (CODI, DESC, CONT, LOCK) VALUES
  (1, 'Numerário',     NULL, 1),
  (2, 'Cheque',        NULL, 1),
  (3, 'Transferência', NULL, 1);

-- Regime geral da Segurança Social dos trabalhadores por conta de outrem:
-- 11 % a cargo do trabalhador e 23,75 % a cargo da entidade empregadora.
INSERT INTO regi (CODI, DESC, FUNC, EMPR, DPOCG, CPOCG, DPOCP, CPOCP, CREG) VALUES
  (1, 'Regime geral', 11, 23.75, '6351', '245', '6352', '245', NULL);

-- Seguros: o código 1 é o de quem não tem seguro e não se edita nem apaga.
INSERT INTO segu (CODI, DESC, SEGU, APOL, CodSeg, LOCK) VALUES
  (1, 'Sem seguro', NULL, NULL, 0, 1);

INSERT INTO cont (CODI, DESC, TEXT, LOCK) VALUES
  (1, 'Sem termo', NULL, 1),
  (2, 'A termo certo', NULL, 0),
  (3, 'A termo incerto', NULL, 0);

INSERT INTO cate (CODI, DESC, GERE) VALUES
  (1, 'Trabalhador', 'N'),
  (2, 'Gerente', 'S');

INSERT INTO cust (CODI, DESC, CPOC) VALUES
  (1, 'Geral', NULL);

INSERT INTO crss (CODI, DESC, DPOCG, CPOCG, DPOCP, CPOCP) VALUES
  (1, 'Segurança Social', '6351', '245', '6352', '245');
