#include "masterdata/ui/ReferenceTableWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "base/ui/ScreenFit.h"
#include "base/ui/UnsavedChanges.h"
#include "masterdata/FieldRules.h"
#include "masterdata/ReferenceTables.h"
#include "masterdata/ui/WindowSupport.h"
#include "store/DataModule.h"
#include "store/TableCursor.h"
#include "store/ui/SaveErrorQuestions.h"

namespace tavernix::masterdata::ui {

using K = FormBinder::Kind;

namespace {

TableField code() {
    return {"CODI", QStringLiteral("Código :"), K::Integer, 4, {}, {}};
}
TableField text(const char* c, const char* caption, int n, const char* group = "") {
    return {c, QString::fromUtf8(caption), K::Text, n, {}, QString::fromUtf8(group)};
}
TableField number(const char* c, const char* caption, K kind, int n = 0, const char* group = "") {
    return {c, QString::fromUtf8(caption), kind, n, {}, QString::fromUtf8(group)};
}
std::vector<TableField> accounts() {
    return {text("DPOCG", "GERENTES - A Débito :", 8, " Contas do SNC "),
            text("CPOCG", "GERENTES - A Crédito :", 8, " Contas do SNC "),
            text("DPOCP", "PESSOAL - A Débito :", 8, " Contas do SNC "),
            text("CPOCP", "PESSOAL - A Crédito :", 8, " Contas do SNC ")};
}
std::vector<TableField> join(std::vector<TableField> a, const std::vector<TableField>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

std::optional<TableDialogLayout> DialogLayoutFor(const std::string& table) {
    const ReferenceTable* ref = FindReferenceTable(table);
    const QString heading = ref ? QString::fromStdString(ref->heading) : QString();
    const long long top = ref ? ref->reservedTop : 99;
    const std::vector<std::pair<QString, store::Value>> yesNo{{QStringLiteral("Sim"), std::string("S")},
                                                              {QStringLiteral("Não"), std::string("N")}};
    if (table == "prof")
        return TableDialogLayout{"TFormTabProfissoes",
                                 "Profissões",
                                 heading,
                                 table,
                                 {code(), text("DESC", "Descrição :", 30),
                                  text("CodigoQP", "Código para os Quadros de Pessoal :", 6),
                                  number("CodigoProf", "Código da Profissão:", K::Integer, 5)},
                                 top};
    if (table == "habi")
        return TableDialogLayout{
            "TFormTabHabilitacoes",
            "Habilitações Literárias",
            heading,
            table,
            {code(), text("DESC", "Descrição :", 20), text("CodigoQP", "Código para os Quadros de Pessoal :", 3)},
            top};
    if (table == "irt")
        return TableDialogLayout{"TFormTabIRT",
                                 "Instrumentos de Regulamentação do Trabalho",
                                 heading,
                                 table,
                                 {code(), number("NUME", "Boletim Nº :", K::Integer, 2),
                                  number("DATA", "Publicado em :", K::Date, 10), text("DESC", "Descrição :", 60),
                                  text("CodIRCT", "Código do IRCT (QP) :", 5)},
                                 top,
                                 true};
    if (table == "cate") {
        TableField gere{"GERE", QStringLiteral("Gerente :"), K::Text, 1, yesNo, {}};
        return TableDialogLayout{
            "TFormTabCategorias",
            "Categorias",
            heading,
            table,
            {code(), text("DESC", "Descrição :", 30), gere, text("CodigoQP", "Código categoria (QP) :", 5)},
            top};
    }
    if (table == "cust")
        return TableDialogLayout{"TFormTabCCusto",
                                 "Centros de Custo",
                                 heading,
                                 table,
                                 {code(), text("DESC", "Descrição :", 20), text("CPOC", "Conta do SNC :", 8)},
                                 top};
    if (table == "crss")
        return TableDialogLayout{"TFormTabCrss",
                                 "Centros Regionais de Segurança Social",
                                 heading,
                                 table,
                                 join({code(), text("DESC", "Descrição :", 20)}, accounts()),
                                 top};
    if (table == "esta")
        return TableDialogLayout{
            "TFormTabEstab",
            "Estabelecimentos",
            heading,
            table,
            {code(), text("NOME", "Descrição :", 55), text("MORA", "Morada :", 40), text("LOCA", "Localidade :", 20),
             text("CODP", "Cód. Postal :", 25), text("DIST", "Distrito :", 20), text("CONC", "Concelho :", 20),
             text("FREG", "Freguesia :", 20), text("TELF", "Telefone :", 11), text("TLFX", "Fax :", 11),
             text("PRIN", "Actividade principal :", 60), text("F_CODI", "Repartição de Finanças :", 4),
             text("F_DESC", "", 30), text("SEGS", "Instituição de Seguranca Social :", 30),
             text("NCONTRIB", "Contribuinte da Segurança Social :", 15),
             number("NPES", "Número de pessoas ao serviço na ultima semana de Outubro :", K::Integer, 6),
             number("UL_TAB_SAL", "Data de inicio de eficacia da ultima tabela salarial :", K::Date, 10),
             text("CodDisConFre", "Código de Distrito / Concelho / Freguesia (QP) :", 6)},
            top};
    if (table == "paga")
        return TableDialogLayout{"TFormTabMeiosPag",
                                 "Meios de Pagamento",
                                 heading,
                                 table,
                                 {code(), text("DESC", "Descrição :", 20), text("CONT", "Nº da Conta :", 25),
                                  text("IBAN", "IBAN :", 34), text("BIC", "BIC :", 11)},
                                 top};
    if (table == "regi")
        return TableDialogLayout{"TFormTabRegimes",
                                 "Regimes",
                                 heading,
                                 table,
                                 join({code(), text("DESC", "Descrição :", 20),
                                       number("FUNC", "Funcionário :", K::Decimal2, 0, " Descontos "),
                                       number("EMPR", "Empresa :", K::Decimal2, 0, " Descontos "),
                                       text("CREG", "Código do Regime de Segurança Social :", 3)},
                                      accounts()),
                                 top,
                                 false,
                                 false,
                                 QStringLiteral("Preencha com IND se for usado só por independentes")};
    if (table == "segu")
        return TableDialogLayout{"TFormTabSeguros",
                                 "Seguros",
                                 heading,
                                 table,
                                 {code(), text("DESC", "Descrição :", 20), text("SEGU", "Seguradora :", 30),
                                  text("APOL", "Apólice Nº :", 25),
                                  number("CodSeg", "Código da Seguradora :", K::Integer, 4)},
                                 top};
    if (table == "grup")
        return TableDialogLayout{"TFormTabGrupos",
                                 "Grupos",
                                 "Grupos de Abonos e Descontos",
                                 table,
                                 {code(), text("DESC", "Descrição :", 25),
                                  text("DPOC", "A Débito :", 8, " Contas do SNC "),
                                  text("CPOC", "A Crédito :", 8, " Contas do SNC ")},
                                 99};
    if (table == "irs") {
        std::vector<std::pair<QString, store::Value>> situations;
        const char* names[] = {"Não Casado",
                               "Casado - 1 Titular",
                               "Casado - 2 Titulares",
                               "Não Casado - Deficiente",
                               "Casado - 1 Titular - Deficiente",
                               "Casado - 2 Titulares - Deficiente"};
        for (long long i = 1; i <= 6; ++i)
            situations.emplace_back(QString::fromUtf8(names[i - 1]), i);
        TableField situ{"CODI", QStringLiteral("Tabela :"), K::Integer, 0, situations, {}};
        return TableDialogLayout{
            "TFormTabIRS",
            "Tabela de I. R. S.",
            "Tabela de I. R. S.",
            table,
            {situ, number("ATE", "Até :", K::Money), number("DEPE0", "Sem dependentes :", K::Decimal2),
             number("DEPE1", "1 dependente :", K::Decimal2), number("DEPE2", "2 dependentes :", K::Decimal2),
             number("DEPE3", "3 dependentes :", K::Decimal2), number("DEPE4", "4 dependentes :", K::Decimal2),
             number("DEPE5", "5 ou mais :", K::Decimal2)},
            0,
            false,
            true};
    }
    return std::nullopt;
}

ReferenceTableWindow::ReferenceTableWindow(store::DataModule& dm, TableDialogLayout layout, QWidget* parent)
    : QDialog(parent), dm_(dm), layout_(std::move(layout)) {
    setObjectName(layout_.className);
    setWindowTitle(layout_.title);
    binder_ = new FormBinder(this);
    auto* outer = new QVBoxLayout(this);
    // The longer tables (establishments) scroll on a small screen; the buttons stay in view.
    auto* fields = new QWidget(this);
    auto* lay = new QVBoxLayout(fields);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(HeadingLabel(layout_.heading, this));
    newLabel_ = NewRecordLabel(this);
    lay->addWidget(newLabel_);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    std::map<QString, QFormLayout*> groups;
    for (const auto& fd : layout_.fields) {
        QFormLayout* target = form;
        if (!fd.group.isEmpty()) {
            auto& g = groups[fd.group];
            if (!g) {
                auto* box = new QGroupBox(fd.group, this);
                g = new QFormLayout(box);
                lay->addWidget(box);
            }
            target = g;
        }
        QWidget* w = fd.choices.empty() ? static_cast<QWidget*>(binder_->line(fd.column, fd.kind, fd.maxLength, this))
                                        : static_cast<QWidget*>(binder_->combo(fd.column, fd.choices, this));
        target->addRow(fd.caption, w);
    }
    if (!layout_.note.isEmpty()) lay->addWidget(new QLabel(layout_.note, this));
    lay->addStretch();
    outer->addWidget(tavernix::ui::Scrolling(fields, this), 1);
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    auto [save, cancel] = AddActionButtons(this, bl, QStringLiteral("&Gravar"), QStringLiteral("BtnGravar"));
    outer->addLayout(bl);
    connect(save, &QPushButton::clicked, this, &ReferenceTableWindow::gravarClick);
    connect(binder_, &FormBinder::changed, this, [this] { dirty_ = true; });
    connect(cancel, &QPushButton::clicked, this, &ReferenceTableWindow::cancelarClick);
}

int ReferenceTableWindow::open(const std::optional<std::vector<store::Value>>& key) {
    isNew_ = !key;
    bool ok = RunGuarded([&] {
        cursor_ = &dm_.table(layout_.table);
        store::DataModule::CancelIfEditing(*cursor_);
        store::Row shown;
        if (isNew_) {
            if (layout_.compositeKey) {
                cursor_->append();
            } else if (layout_.ownCodeProposal) {
                cursor_->append().setInt("CODI", ProposeItemCode(cursor_->database(), layout_.table));
            } else {
                store::DataModule::NextCode(*cursor_, "CODI", layout_.reservedTop);
            }
            for (const auto& [c, v] : cursor_->buffer().fields())
                if (!store::IsNull(v)) shown.set(c, v);
        } else {
            std::vector<store::Value> k;
            for (const auto& v : *key)
                if (!store::IsNull(v)) k.push_back(v);
            auto row = cursor_->findKey(k);
            if (!row) throw UserError("O registo já não existe.");
            cursor_->edit(*row);
            for (const auto& [c, v] : row->fields())
                if (!store::IsNull(v)) shown.set(c, v);
        }
        binder_->load(shown);
    });
    dirty_ = false;
    if (!ok) return QDialog::Rejected;
    newLabel_->setVisible(isNew_);
    QWidget* codeWidget = binder_->widget("CODI");
    codeWidget->setEnabled(isNew_);
    if (auto* e = binder_->lineEdit("CODI")) e->setReadOnly(!isNew_);
    if (layout_.compositeKey)
        if (auto* e = binder_->lineEdit("ATE")) e->setReadOnly(!isNew_);
    PrepareRecordWindow(this, parentWidget());
    if (isNew_) {
        codeWidget->setFocus();
        if (auto* e = binder_->lineEdit("CODI")) e->selectAll();
    } else {
        findChild<QPushButton*>(QStringLiteral("BtnCancelar"))->setFocus();
    }
    return exec();
}

bool ReferenceTableWindow::fillBuffer() {
    store::Row values = binder_->collect();
    if (!isNew_)
        for (const auto& k : {"CODI", "ATE"})
            values.remove(k);
    auto rules = RulesFromSchema(layout_.table);
    // Only the columns of this dialog are checked here; the cursor checks the whole row.
    std::vector<FieldRule> mine;
    for (const auto& [c, v] : values.fields()) {
        (void)v;
        if (const FieldRule* r = FindRule(rules, c)) mine.push_back(*r);
    }
    auto problems = CheckFields(mine, values);
    if (!problems.empty()) {
        ShowDialog(JoinProblems(problems), DialogKind::Error, Ok, " Erro de validação");
        return false;
    }
    store::Row& buf = cursor_->buffer();
    for (const auto& [c, v] : values.fields())
        buf.set(c, v);
    return true;
}

void ReferenceTableWindow::gravarClick() {
    auto refocusCode = [&] {
        QWidget* w = binder_->widget("CODI");
        w->setFocus();
        if (auto* e = binder_->lineEdit("CODI")) e->selectAll();
    };
    if (layout_.ownCodeProposal && isNew_) {
        store::Row r = binder_->collect();
        if (!r.isEmpty("CODI") && ParseDecimal(r.text("CODI")).value_or(-1) == 0) {
            BeepWarning();
            return refocusCode();
        }
    }
    if (!fillBuffer()) return;
    store::SaveResult result = store::SaveResult::Failed;
    if (!RunGuarded([&] { result = store::DataModule::SaveTableRow(*cursor_, "CODI", store::ui::AskAfterSaveError); }))
        return;
    switch (result) {
    case store::SaveResult::Done:
        QDialog::accept();
        return;
    case store::SaveResult::Duplicate:
    case store::SaveResult::EmptyCode:
        refocusCode();
        return;
    case store::SaveResult::Failed:
        return;
    }
}

void ReferenceTableWindow::cancelarClick() {
    if (cursor_) store::DataModule::CancelIfEditing(*cursor_);
    QDialog::reject();
}

void ReferenceTableWindow::reject() {
    LeaveAskingToSave(
        dirty_, [this] { cancelarClick(); }, [this] { gravarClick(); }, [this] { cancelarClick(); });
}

} // namespace tavernix::masterdata::ui
