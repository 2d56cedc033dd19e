#pragma once
// Sections and keys of the settings file, written exactly as they stand in the file
// (UTF-8 here; the store writes them in Windows-1252).

namespace tavernix::keys {

inline constexpr const char* SecPrograma = "Programa";
inline constexpr const char* SecInterface = "Sistema e Interface";
inline constexpr const char* SecBackups = "Seguranças";
inline constexpr const char* SecMapas = "Mapas";
inline constexpr const char* SecConfig = "Configuração";
inline constexpr const char* SecRecibos = "Recibos";
inline constexpr const char* SecMapaSegSocial = "Mapa Segurança Social";
inline constexpr const char* SecDMR = "Declaração Mensal de Remunerações";
inline constexpr const char* SecDecAnual = "Mapa Declaração Anual";
inline constexpr const char* SecQuadros = "Quadros de Pessoal";
inline constexpr const char* SecMapaSeguro = "Mapa Seguro";

inline constexpr const char* NomeVersao = "Nome e versão................";
inline constexpr const char* Publicacao = "Publicação...................";
inline constexpr const char* Build = "Build........................";

inline constexpr const char* TemaActivo = "Tema activo..................";
inline constexpr const char* MostrarMenuLateral = "Mostrar menu lateral.........";
inline constexpr const char* MostrarAbas = "Mostrar abas nas janelas.....";
inline constexpr const char* MostrarBarra = "Mostrar barra de ferramentas.";
inline constexpr const char* UltimaFirma = "Ultima firma seleccionada....";

inline constexpr const char* DataUltimaCopia = "Data da ultima copia.........";
inline constexpr const char* DataUltimaReposicao = "Data da ultima reposição.....";
inline constexpr const char* ManterSegurancas = "Manter seguranças em dias....";
inline constexpr const char* LembrarSegurancas = "Lembrar seguranças em dias...";
inline constexpr const char* CopiarPorDefeito = "Copiar por defeito para......";
inline constexpr const char* DiscoPorDefeito = "Disco por defeito............";
// The folder (a USB disk's mount point) that stands for the drive letter where there is none.
inline constexpr const char* PastaPorDefeito = "Pasta por defeito............";

inline constexpr const char* EstiloMapas = "Estilo dos mapas (cores).....";
inline constexpr const char* MargemSuperior = "Margem superior nos mapas....";
inline constexpr const char* MargemEsquerda = "Margem esquerda nos mapas....";
inline constexpr const char* MargemDireita = "Margem direita nos mapas.....";
inline constexpr const char* MargemInferior = "Margem inferior nos mapas....";

inline constexpr const char* ArredondamentoIRS = "Arredondamento do IRS........";
inline constexpr const char* ArredondamentoSobretaxa = "Arredondamento da sobretaxa..";
inline constexpr const char* CalculoFeriasNatal = "Calculo das Ferias e Natal...";
inline constexpr const char* SalarioMinimo = "Salario minimo Nacional......";
inline constexpr const char* DesactivarSobretaxa = "Desactivar a sobretaxa.......";
inline constexpr const char* Irs2023T2 = "IRS 2023 T2..................";
inline constexpr const char* TabelaIrsZona = "Tabela de IRS: ZONA..........";
inline constexpr const char* TabelaIrsAno = "Tabela de IRS: ANO...........";
inline constexpr const char* TabelaIrs2022v2 = "Tabela de IRS 2022 versão 2..";
inline constexpr const char* TabelaIrs2022v3 = "Tabela de IRS 2022 versão 3..";
inline constexpr const char* TabelaIrs2023v3 = "Tabela de IRS 2023 versão 3..";
inline constexpr const char* MostrarSoFirmasAtivas = "Mostrar só firmas ativas.....";
inline constexpr const char* ObsoletoTabelaCorrente = "Tabela corrente de IRS.......";
inline constexpr const char* ObsoletoTabelaActual = "Tabela actual de IRS.........";
inline constexpr const char* ObsoletoVersaoTabela = "Versão da tabela de IRS......";

inline constexpr const char* TipoImpresso = "Tipo de impresso.............";
inline constexpr const char* TipoPapel = "Tipo de papel................";
inline constexpr const char* NumeroCopias = "Numero de copias.............";

inline constexpr const char* PastaDestino = "Pasta de destino.............";

} // namespace tavernix::keys
