/*
 * Runs the dialogs around project files, and turns a project file into a start for the studio or
 * the panel's choices into a project file. File names cross between Qt's strings and the file
 * system's bytes in Local and Shown, so the project functions see bytes alone. The paths of the
 * picture and the font are worked out from the project's own place when saving and resolved
 * against it when reading, which is why both ways need the project's path first.
 */
#include "app/studio/StudioProject.h"

#include "app/Main.h"
#include "files/FileWrite.h"
#include "project/Project.h"
#include "widgets/Dialogs.h"
#include "widgets/FailureMessages.h"

#include <QFile>
#include <QFileInfo>

namespace mosaikon {

const char* const kProjectFilter = "MOSAIKON project (*.mosaikon)|*.mosaikon|All files|*.*";

namespace {

std::string Local(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

QString Shown(const std::string& fileName) {
    return QFile::decodeName(QByteArray::fromStdString(fileName));
}

} // namespace

QString AskForPicture(QWidget* parent, const QString& title, const QString& near) {
    FileDialogOptions options;
    options.title = title;
    options.filter = QString::fromLatin1(PictureFilter());
    options.fileMustExist = true;
    options.kind = QStringLiteral("picture");
    options.pictureFile = near;
    const FileDialogAnswer answer = RunFileDialog(parent, options);
    return answer.accepted ? answer.fileName : QString();
}

QString AskForProject(QWidget* parent, const QString& projectFile, const QString& pictureFile) {
    FileDialogOptions options;
    options.title = QStringLiteral("Open project:");
    options.filter = QString::fromLatin1(kProjectFilter);
    options.fileMustExist = true;
    options.kind = QStringLiteral("project");
    // The last project's folder goes before the picture's, which serves while no project has been
    // opened or saved.
    options.pictureFile = projectFile.isEmpty() ? pictureFile : projectFile;
    const FileDialogAnswer answer = RunFileDialog(parent, options);
    return answer.accepted ? answer.fileName : QString();
}

QString SaveProjectCommand(QWidget* parent, const QString& projectFile, const QString& pictureFile,
                           const RoadChoices& choices, const QString& paletteName,
                           const QString& fontFile, const EditableLogo* edited) {
    const FileDialogAnswer answer = RunSaveDialog(
        parent, QStringLiteral("Save project:"), QString::fromLatin1(kProjectFilter),
        QStringLiteral("mosaikon"), QString(), projectFile.isEmpty() ? pictureFile : projectFile);
    if (!answer.accepted)
        return {};
    const std::string target = Local(answer.fileName);
    // Tested before anything is written: a save over the picture would destroy the file the
    // project refers to.
    if (NamesOneFile(target, Local(pictureFile))) {
        ShowErrorMessage(parent, QStringLiteral("Can't save project!"),
                         QStringLiteral("Save error:"),
                         QStringLiteral("The project would take the place of its own picture."));
        return {};
    }
    Project project;
    project.picture = PicturePathFor(Local(pictureFile), target);
    project.choices = choices;
    project.paletteName = paletteName.toStdString();
    if (edited)
        project.edited = *edited;
    // A layout that holds no font bytes gets no font file name, even when one is passed in.
    if (!choices.layout.font.empty() && !fontFile.isEmpty())
        project.fontFile = PicturePathFor(Local(fontFile), target);
    if (!SaveProjectFile(target, project)) {
        ShowFileFailure(parent, QStringLiteral("Can't save project!"),
                        QStringLiteral("Save error:"));
        return {};
    }
    return answer.fileName;
}

std::optional<StudioStart> ProjectStart(QWidget* parent, const QString& projectFile) {
    const std::string path = Local(projectFile);
    const ProjectReadResult read = ReadProjectFile(path);
    if (!read.project) {
        ShowErrorMessage(parent, QStringLiteral("Can't load project!"),
                         QStringLiteral("Load error:"), QString::fromStdString(read.error));
        return std::nullopt;
    }
    // A reference into `read`, which therefore has to stay alive until the start is filled.
    const Project& project = *read.project;
    StudioStart start;
    start.pictureFile = Shown(ResolvePicture(project.picture, path));
    if (!QFileInfo::exists(start.pictureFile)) {
        ShowErrorMessage(
            parent, QStringLiteral("Can't find the project's picture!"),
            QStringLiteral("Load error:"),
            QStringLiteral("%1 is not there. Show where it is now.").arg(start.pictureFile));
        // The picked picture goes into the start alone. The project file keeps its old path until
        // it is saved again.
        start.pictureFile =
            AskForPicture(parent, QStringLiteral("Where is the project's picture?"), projectFile);
        if (start.pictureFile.isEmpty())
            return std::nullopt;
    }
    start.choices = project.choices;
    // Copied out of `read`, which ends with this function, into an object that the window and its
    // history can share.
    if (project.edited)
        start.edited = std::make_shared<const EditableLogo>(*project.edited);
    start.paletteName = QString::fromStdString(project.paletteName);
    // The font's bytes are in the project; its file is only named, and need not be there.
    if (!project.fontFile.empty())
        start.fontFile = Shown(ResolvePicture(project.fontFile, path));
    return start;
}

} // namespace mosaikon
