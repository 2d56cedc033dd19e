#include "base/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <utility>

namespace tavernix::ui {

namespace {

struct Text {
    const char* context;
    const char* source;
    const char* translation;
};

// Texts no installed catalogue has, or has wrong, for the dialogs the program opens.
constexpr Text kOwn[] = {
    {"QAbstractFileIconProvider", "Folder", "Pasta"},
    {"QAbstractFileIconProvider", "Drive", "Unidade"},
    {"QAbstractFileIconProvider", "File", "Ficheiro"},
    {"QAbstractFileIconProvider", "%1 File", "Ficheiro %1"},
    {"QAbstractFileIconProvider", "Alias", "Atalho"},
    {"QFileSystemModel", "Name", "Nome"},
    {"QFileSystemModel", "Size", "Tamanho"},
    {"QFileSystemModel", "Kind", "Tipo"},
    {"QFileSystemModel", "Type", "Tipo"},
    {"QFileSystemModel", "Date Modified", "Data de modificação"},
    {"QFileSystemModel", "My Computer", "O meu computador"},
    {"QFileSystemModel", "Computer", "Computador"},
    {"QFileDialog", "Files of type:", "Ficheiros do tipo:"},
    {"QFileDialog", "File &name:", "&Nome do ficheiro:"},
    {"QFileDialog", "Look in:", "Procurar em:"},
    {"QFileDialog", "All Files (*)", "Todos os ficheiros (*)"},
    {"QFileDialog", "Save As", "Gravar como"},
    {"QFileDialog", "&Save", "&Gravar"},
    {"QFileDialog", "Save", "Gravar"},
    {"QFileDialog", "&Open", "&Abrir"},
    {"QFileDialog", "Open", "Abrir"},
    {"QFileDialog", "Show &hidden files", "Mostrar ficheiros &ocultos"},
    {"QFileDialog", "&Rename", "Mudar o &nome"},
    {"QFileDialog", "&Delete", "&Eliminar"},
    {"QFileDialog", "Recent Places", "Locais recentes"},
    {"QFileDialog", "Back", "Recuar"},
    {"QFileDialog", "Go back", "Recuar"},
    {"QFileDialog", "Forward", "Avançar"},
    {"QFileDialog", "Go forward", "Avançar"},
    {"QFileDialog", "Parent Directory", "Pasta acima"},
    {"QFileDialog", "Go to the parent directory", "Ir para a pasta acima"},
    {"QFileDialog", "List View", "Lista"},
    {"QFileDialog", "Detail View", "Detalhes"},
    {"QFileDialog", "Directory:", "Pasta:"},
    {"QFileDialog", "Directories", "Pastas"},
    {"QUnixPrintWidget", "Output &file:", "&Ficheiro de saída:"},
    {"QPrintDialog", "Print to File (PDF)", "Imprimir para ficheiro (PDF)"},
    {"QPrintDialog", "Print To File ...", "Imprimir para ficheiro..."},
    {"QPrintPreviewDialog", "Print Preview", "Pré-visualização da impressão"},
    {"QPrintPreviewDialog", "Export to PDF", "Exportar para PDF"},
    {"QPrintPreviewDialog", "Page setup", "Configurar a página"},
};

// Brazilian words and their European ones, whole words only.
const std::pair<const char*, const char*> kWords[] = {
    {"Arquivos", "Ficheiros"},
    {"arquivos", "ficheiros"},
    {"Arquivo", "Ficheiro"},
    {"arquivo", "ficheiro"},
    {"Salvar", "Gravar"},
    {"salvar", "gravar"},
    {"Salvo", "Gravado"},
    {"salvo", "gravado"},
    {"Tela", "Ecrã"},
    {"tela", "ecrã"},
    {"Excluir", "Eliminar"},
    {"excluir", "eliminar"},
    {"Usuário", "Utilizador"},
    {"usuário", "utilizador"},
    {"Senha", "Palavra-passe"},
    {"senha", "palavra-passe"},
    {"Registro", "Registo"},
    {"registro", "registo"},
    {"Aplicativo", "Aplicação"},
    {"aplicativo", "aplicação"},
    {"Renomear", "Mudar o nome"},
    {"renomear", "mudar o nome"},
    {"Diretório", "Pasta"},
    {"diretório", "pasta"},
    {"Diretórios", "Pastas"},
    {"diretórios", "pastas"},
    {"Gerenciar", "Gerir"},
    {"gerenciar", "gerir"},
    {"Desfazer", "Anular"},
    {"desfazer", "anular"},
    {"Baixar", "Transferir"},
    {"mouse", "rato"},
    {"Visualizar impressão", "Pré-visualização da impressão"},
    {"Contato", "Contacto"},
    {"contato", "contacto"},
};

QString europeanWords(QString text) {
    for (const auto& [br, pt] : kWords) {
        const QString from = QString::fromUtf8(br);
        if (!text.contains(from)) continue;
        text.replace(QRegularExpression(QStringLiteral("(?<![\\w])") + QRegularExpression::escape(from) +
                                        QStringLiteral("(?![\\w])")),
                     QString::fromUtf8(pt));
    }
    // Slips of the old European catalogue.
    text.replace(QStringLiteral("FIcheiro"), QStringLiteral("Ficheiro"));
    return text;
}

QString ownText(const char* context, const char* source) {
    if (!context || !source) return {};
    for (const auto& t : kOwn)
        if (!qstrcmp(t.context, context) && !qstrcmp(t.source, source)) return QString::fromUtf8(t.translation);
    return {};
}

QTranslator* european = nullptr;
QTranslator* brazilian = nullptr;

class EuropeanPortugueseTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
        return EuropeanPortuguese(context, source, disambiguation, n);
    }
};

} // namespace

QString EuropeanPortuguese(const char* context, const char* source, const char* disambiguation, int n) {
    if (QString own = ownText(context, source); !own.isEmpty()) return own;
    if (european)
        if (QString t = european->translate(context, source, disambiguation, n); !t.isEmpty()) return europeanWords(t);
    if (brazilian)
        if (QString t = brazilian->translate(context, source, disambiguation, n); !t.isEmpty()) return europeanWords(t);
    return {};
}

void UsePortugueseDates() {
    if (qEnvironmentVariableIsEmpty("LC_ALL")) qputenv("LC_TIME", "pt_PT.UTF-8");
}

bool InstallQtTranslations(QCoreApplication& app) {
    static EuropeanPortugueseTranslator* installed = nullptr;
    if (installed) return european || brazilian;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto load = [&](const char* name) -> QTranslator* {
        auto* t = new QTranslator(&app);
        if (t->load(QString::fromLatin1(name), folder) && !t->isEmpty()) return t;
        delete t;
        return nullptr;
    };
    european = load("qt_pt_PT");
    brazilian = load("qtbase_pt_BR");
    installed = new EuropeanPortugueseTranslator(&app);
    QCoreApplication::installTranslator(installed);
    return european || brazilian;
}

} // namespace tavernix::ui
