#include "statutory/ui/InsuranceWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "masterdata/TableAccess.h"
#include "reports/Maps.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "store/DataModule.h"

namespace tavernix::statutory::ui {

namespace {
Date FromQDate(const QDate& d) {
    return Date(d.year(), d.month(), d.day());
}
QDateEdit* DateEdit(QWidget* parent) {
    auto* e = new QDateEdit(parent);
    e->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    e->setCalendarPopup(true);
    return e;
}
// Where the insurers' association checks the file; a setting, so that a changed address
// needs no new program.
constexpr const char* kValidationKey = "Endereço de validação........";
constexpr const char* kValidationDefault = "https://www.apseguradores.pt/";
} // namespace

InsuranceWindow::InsuranceWindow(ProgramIdentity& id, store::DataModule& dm, QWidget* parent)
    : QDialog(parent), id_(id), dm_(dm) {
    setObjectName(QStringLiteral("TFormMapaSeguro"));
    setWindowTitle(QStringLiteral("Mapa para o Seguro"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboSeguro = new QComboBox(this);
    form->addRow(QStringLiteral("Seguro :"), ComboSeguro);
    auto* dates = new QHBoxLayout;
    DataInicio = DateEdit(this);
    DataFim = DateEdit(this);
    dates->addWidget(DataInicio);
    dates->addWidget(new QLabel(QStringLiteral("até ao dia"), this));
    dates->addWidget(DataFim);
    dates->addStretch();
    form->addRow(QStringLiteral("Desde o dia"), dates);
    layout->addLayout(form);
    auto* target = new QGroupBox(QStringLiteral(" Destino do Mapa "), this);
    auto* t = new QHBoxLayout(target);
    RadioFicheiro = new QRadioButton(QStringLiteral("Ficheiro"), target);
    RadioPapel = new QRadioButton(QStringLiteral("Listagem (Papel)"), target);
    t->addWidget(RadioFicheiro);
    t->addWidget(RadioPapel);
    layout->addWidget(target);
    Destino =
        new ExportFolderBox(id_, keys::SecMapaSeguro, false, QStringLiteral(" Nome do ficheiro exportado "), this);
    layout->addWidget(Destino);
    auto* buttons = new QHBoxLayout;
    BtnValidar = new QPushButton(QStringLiteral("&Validar na Internet"), this);
    BtnGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    buttons->addWidget(BtnValidar);
    buttons->addStretch();
    buttons->addWidget(BtnGravar);
    buttons->addWidget(BtnSair);
    layout->addLayout(buttons);
    connect(RadioFicheiro, &QRadioButton::toggled, this, [this] { applyDestination(); });
    connect(BtnGravar, &QPushButton::clicked, this, &InsuranceWindow::GravarClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnValidar, &QPushButton::clicked, this, [this] {
        const std::string url = id_.settings().readString(keys::SecMapaSeguro, kValidationKey, kValidationDefault);
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    });
    RadioFicheiro->setChecked(true);
    FormShow();
}

void InsuranceWindow::FormShow() {
    Destino->remember();
    Destino->setFileName({});
    applyDestination();
    const Date proc = dm_.ProcessingDate.isNull() ? Date::today() : dm_.ProcessingDate;
    DataInicio->setDate(QDate(proc.year(), proc.month(), 1));
    DataFim->setDate(QDate(proc.year(), proc.month(), Date::daysInMonth(proc.year(), proc.month())));
    ComboSeguro->clear();
    ComboSeguro->addItem(QStringLiteral("*** seleccione o seguro ***"), 0);
    if (dm_.companyOpen())
        for (const auto& r : masterdata::SelectRows(dm_.dbFirma(), "segu", {}, "CODI"))
            ComboSeguro->addItem(QString::fromStdString(r.text("DESC")), int(r.optionalInteger("CODI").value_or(0)));
    ComboSeguro->setCurrentIndex(0);
    ComboSeguro->setFocus();
}

void InsuranceWindow::applyDestination() {
    const bool file = RadioFicheiro->isChecked();
    BtnGravar->setText(file ? QStringLiteral("&Gravar") : QStringLiteral("&Imprimir"));
    Destino->setFileMode(file);
    BtnValidar->setVisible(file);
}

void InsuranceWindow::GravarClick() {
    const int code = ComboSeguro->currentData().toInt();
    if (code == 0) {
        BeepError();
        QThread::msleep(500);
        ComboSeguro->setFocus();
        return;
    }
    if (dm_.companyOpen()) reports::ReleaseMapData(dm_.dbFirma());
    try {
        if (RadioFicheiro->isChecked()) {
            InsuranceOptions o;
            o.company = dm_.CurrentCompanyCode;
            o.insurance = code;
            o.from = FromQDate(DataInicio->date());
            o.to = FromQDate(DataFim->date());
            o.folder = Destino->folder();
            const ExportOutcome outcome = ExportInsurance(ContextOf(id_), o);
            Destino->setFileName(outcome.file.filename().string());
            ShowExportOutcome(outcome);
        } else {
            reports::MapSelection sel;
            sel.from = FromQDate(DataInicio->date());
            sel.to = FromQDate(DataFim->date());
            sel.code = code;
            sel.codeText = ComboSeguro->currentText().toStdString();
            PrintOnPaper(id_, dm_, "seguro", sel, this);
        }
    } catch (const std::exception& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, std::string("Mapa para o seguro"));
    }
}

void InsuranceWindow::done(int result) {
    Destino->storeIfChanged();
    if (dm_.companyOpen()) reports::ReleaseMapData(dm_.dbFirma());
    QDialog::done(result);
}

} // namespace tavernix::statutory::ui
