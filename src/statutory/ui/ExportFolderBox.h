#pragma once
// What every declaration export window shares: the destination folder with its chooser,
// the box that puts the program's TEMP folder in it, and the group that shows the name of
// the file. The folder is stored in the window's own settings section when the window
// closes, and only when it changed.

#include <string>

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::statutory::ui {

class ExportFolderBox : public QWidget {
    Q_OBJECT
public:
    // `clearGivesStored`: clearing the TEMP box puts back the stored folder (else the user's
    // documents folder). `fileGroupCaption`: " Nome do ficheiro exportado " or " ... a exportar ".
    ExportFolderBox(ProgramIdentity& id, std::string section, bool clearGivesStored, const QString& fileGroupCaption,
                    QWidget* parent = nullptr);

    // On show: remember the folder and set the TEMP box from it.
    void remember();
    // On close: store the folder when it differs from the one remembered.
    void storeIfChanged();
    std::string folder() const;
    void setFileName(const std::string& name);
    // "Ficheiro" or "Listagem (Papel)": the folder is for the file only.
    void setFileMode(bool file);

private:
    std::string storedFolder() const;
    void tempToggled(bool on);
    void choose();

    QLineEdit* Pasta;
    QToolButton* BtnPasta;
    QCheckBox* CheckTemp;
    QGroupBox* GrupoFicheiro;
    QLabel* NomeFicheiro;
    ProgramIdentity& id_;
    std::string section_;
    bool clearGivesStored_;
    QString remembered_;
};

} // namespace tavernix::statutory::ui
