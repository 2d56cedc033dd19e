/*
 * Builds the destination strip of a declaration window: an editable folder path, a chooser button,
 * a box that puts the program's TEMP folder in the path, and a group that shows the exported
 * file's name. The starting path comes from the window's settings section, or the documents folder
 * when nothing is stored. remember() runs at show time and storeIfChanged() at close time. The
 * text the first records is what the second compares against, so the settings are written only
 * when the user changed the path.
 */
#include "statutory/ui/ExportFolderBox.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Identity.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"

namespace tavernix::statutory::ui {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

ExportFolderBox::ExportFolderBox(ProgramIdentity& id, std::string section, bool clearGivesStored,
                                 const QString& fileGroupCaption, QWidget* parent)
    : QWidget(parent), id_(id), section_(std::move(section)), clearGivesStored_(clearGivesStored) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Pasta de destino do ficheiro:"), this));
    auto* row = new QHBoxLayout;
    Pasta = new QLineEdit(this);
    Pasta->setObjectName(QStringLiteral("Pasta"));
    BtnPasta = new QToolButton(this);
    BtnPasta->setObjectName(QStringLiteral("BtnPasta"));
    BtnPasta->setText(QStringLiteral("..."));
    BtnPasta->setToolTip(QStringLiteral("Escolher a pasta"));
    row->addWidget(Pasta);
    row->addWidget(BtnPasta);
    layout->addLayout(row);
    CheckTemp = new QCheckBox(QStringLiteral("Usar a pasta TEMP do programa"), this);
    CheckTemp->setObjectName(QStringLiteral("CheckTemp"));
    layout->addWidget(CheckTemp);
    GrupoFicheiro = new QGroupBox(fileGroupCaption, this);
    GrupoFicheiro->setObjectName(QStringLiteral("GrupoFicheiro"));
    auto* g = new QVBoxLayout(GrupoFicheiro);
    NomeFicheiro = new QLabel(GrupoFicheiro);
    NomeFicheiro->setObjectName(QStringLiteral("NomeFicheiro"));
    NomeFicheiro->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(NomeFicheiro);
    layout->addWidget(GrupoFicheiro);
    // The TEMP box is not set here; remember() sets it from this path when the window is shown.
    Pasta->setText(q(storedFolder()));
    connect(CheckTemp, &QCheckBox::clicked, this, &ExportFolderBox::tempToggled);
    connect(BtnPasta, &QToolButton::clicked, this, &ExportFolderBox::choose);
}

std::string ExportFolderBox::storedFolder() const {
    // An empty stored string counts as no setting, so a fresh section yields the documents folder.
    const std::string stored = id_.settings().readString(section_, keys::PastaDestino, "");
    return stored.empty() ? id_.DocumentsFolder.string() : stored;
}

void ExportFolderBox::remember() {
    remembered_ = Pasta->text();
    // The paths are compared lexically, not resolved on disk, so the box comes up checked only
    // when the path matches the TEMP folder element for element.
    CheckTemp->setChecked(std::filesystem::path(folder()) == id_.TempFolder);
}

void ExportFolderBox::storeIfChanged() {
    // The raw text is compared, but the trimmed folder() is what gets written; updating
    // remembered_ keeps a second close from writing the same value again.
    if (Pasta->text() != remembered_) {
        id_.settings().writeString(section_, keys::PastaDestino, folder());
        remembered_ = Pasta->text();
    }
}

std::string ExportFolderBox::folder() const {
    // Spaces typed around the path are dropped before the path is stored or handed to an export.
    return Pasta->text().trimmed().toStdString();
}

void ExportFolderBox::setFileName(const std::string& name) {
    NomeFicheiro->setText(q(name));
}

void ExportFolderBox::setFileMode(bool file) {
    // On paper the path, chooser and TEMP box are disabled and the name group is hidden; the path
    // text itself is kept for when the file is chosen again.
    Pasta->setEnabled(file);
    BtnPasta->setEnabled(file);
    CheckTemp->setEnabled(file);
    GrupoFicheiro->setVisible(file);
}

void ExportFolderBox::tempToggled(bool on) {
    // Unchecking gives either the stored setting or the documents folder, depending on
    // clearGivesStored_; it does not bring back whatever was typed before checking.
    if (on)
        Pasta->setText(q(id_.TempFolder.string()));
    else
        Pasta->setText(q(clearGivesStored_ ? storedFolder() : id_.DocumentsFolder.string()));
}

void ExportFolderBox::choose() {
    // The dialog opens at the current path; cancelling returns an empty string and leaves the path
    // and box as they were.
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta de destino do ficheiro"), Pasta->text());
    if (chosen.isEmpty()) return;
    Pasta->setText(chosen);
    // Picking the TEMP folder by hand checks the box and picking any other unchecks it, so the box
    // keeps following the path.
    CheckTemp->setChecked(std::filesystem::path(chosen.toStdString()) == id_.TempFolder);
}

} // namespace tavernix::statutory::ui
