// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCheckBox>
#include <QMessageBox>
#include <QSize>
#include <QString>
#include <QWidget>

#include "kits/kit_directory.h"
#include "model/sound_parameters.h"
#include "ui/program.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace boomforge {

class AudioOutput;
class EditRecorder;
class EnvelopeEditor;
class GenForm;
class KitExporter;
class PopMenu;
class ShapeWidget;

// chkOn(i): reports every mouse release after its own handling, so a left click
// has toggled the box by then; right and middle clicks never toggle it.
class SectionCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;

 signals:
  void released(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The main window. Every parameter control shows one field of Program::sound
// and writes it on every change, then runs that control's change handling.
class MainForm : public QWidget {
  Q_OBJECT
 public:
  explicit MainForm(Program& program, QWidget* parent = nullptr);
  ~MainForm() override;

  // The start-up steps that follow the window's creation; a non-empty command
  // line is loaded as a sound file.
  void StartUp(const std::string& commandLine);

  void MarkChanged(int section);
  // Sets every control from Program::sound and runs its change handling, so
  // every display text and enabled state follows (after a load).
  void ShowSound();
  // Puts texts that a render rewrote (note names, Stretch) into their boxes
  // without marking the sound as changed.
  void ShowRewrittenTexts();
  // LoadSoundFile into Program, then the controls and the caption; a refused
  // file leaves the caption at the application title and shows warning.
  bool LoadSound(const std::string& path);
  // A render is running: commands that would change the sound wait until it is done.
  bool Rendering() const { return rendering_; }
  // Shows a sound over the one being edited, as a load does, as one step that
  // Ctrl+Z takes back; the caption names it.
  void ApplySoundEdit(const SoundParameters& sound, const EnvelopeTable& envelopes,
                      const std::string& caption);

  // Runs fileform (askName); its answer is also kept in Program::SaveAsName ("" after Cancel).
  std::string AskName(const std::string& suggested, const QString& caption = "Save As...");

  void FillKitList();
  void FillFileList();
  // Directory of the chosen kit, or nullopt when there is none.
  std::optional<std::filesystem::path> CurrentKitDir() const;

  // A control by its name ("sliLev(3)", "Shape1(5)", "Line1(0)"), or nullptr.
  QWidget* Control(std::string_view name) const;
  Program& program() { return program_; }
  EnvelopeEditor& editor() { return *editor_; }
  PopMenu& menus() { return *popMenu; }
  AudioOutput& audio() { return *audio_; }
  EditRecorder& edits() { return *recorder_; }
  KitExporter& exporter() { return *exporter_; }
  const std::vector<KitEntry>& entries() const { return entries_; }

  // Start-up failures; a message box with the exclamation icon unless replaced.
  std::function<void(const QString&)> reportError;
  // Messages of the render ("Can't open working file!"); a message box with
  // the exclamation icon unless replaced.
  std::function<void(const QString&)> showMessage;
  // A question with OK and Cancel; true for OK. A message box unless replaced.
  std::function<bool(const QString& text, const QString& title, QMessageBox::Icon icon)>
      askQuestion;
  // fileform with a caption and a suggested name; its SaveAsName. The dialog unless replaced.
  std::function<QString(const QString& suggested, const QString& caption)> askName;

  std::array<SectionCheckBox*, kSectionCount> chkOn{};
  std::array<QScrollBar*, kLevelCount> sliLev{};
  std::array<QLabel*, kLevelCount> txtLev{};
  std::array<ShapeWidget*, 7> Shape1{};
  QScrollBar* sliTDroop = nullptr;
  QScrollBar* sliNSlope = nullptr;
  QScrollBar* sliNdF = nullptr;
  QScrollBar* sliNdF2 = nullptr;
  QScrollBar* sliDist = nullptr;
  QScrollBar* sliOParam = nullptr;
  QLineEdit* comment = nullptr;
  QComboBox* kitList = nullptr;
  QListWidget* fileList = nullptr;
  QCheckBox* chkOTrack1 = nullptr;
  QCheckBox* chkOTrack2 = nullptr;
  QCheckBox* chkOFilter = nullptr;
  QCheckBox* MasterFilter = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* txtOParam = nullptr;
  QLabel* txtDist = nullptr;
  QLabel* warning = nullptr;
  QPushButton* butPlay = nullptr;
  QPushButton* butLoad = nullptr;
  QPushButton* butSave = nullptr;
  QPushButton* butHelp = nullptr;
  QPushButton* butExit = nullptr;
  QPushButton* nothing = nullptr;
  PopMenu* popMenu = nullptr;

 signals:
  // A WAV was rendered or played: the working file after Play or Save, a kit
  // entry's WAV when it is played. Sent last, once the sound has started.
  void wavReady(const std::filesystem::path& wav);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // An entry of fileList was chosen (click, double click or function key).
  virtual void EntryChosen(int row);
  // Starts playing a WAV file without waiting; false when it cannot be played.
  virtual bool PlayWav(const std::filesystem::path& wavFile);
  // Ends the sound that is playing.
  virtual void StopSound();
  // Why the last PlayWav failed, "" when it is not known.
  virtual std::string PlayFailure() const;
  // Generate WAVs is about to work on sound entry k of n.
  virtual void GenerationEntryStarted(GenForm& form, int k, int n, const std::string& wavName);

 private slots:
  void PlayClicked();
  void LoadClicked();
  void SaveClicked();
  void HelpClicked();
  void ExitClicked();
  void KitChosen(int index);
  void DeleteFileChosen();
  void NewKitChosen();
  void GenerateWavsChosen();
  void DeleteWavsChosen();
  void ExportKitChosen();

 private:
  struct Binding {
    const ParameterInfo* info;
    QWidget* widget;
    QLabel* readout = nullptr;  // rewritten from the value on every change
    std::string (*readoutText)(int value) = nullptr;
    std::function<void()> handler;  // what the control does beyond marking the sound
  };

  void CreateControls();
  void BindControls();
  void SetTabOrder();
  void FillLists();
  void ApplyColourScheme(bool grey);
  void ShowControl(const Binding& binding);
  void ControlChanged(const Binding& binding);
  Binding* BindingOf(const QWidget* widget);
  void SectionBoxClicked(int i);
  void SectionBoxReleased(int i, Qt::MouseButton button);
  void MasterFilterClicked();
  void MethodChanged();
  bool FunctionKey(int key, Qt::KeyboardModifiers modifiers);
  void FileListReleased(QPoint pointer);
  // Whether the widget lies in the open list of one of this window's drop-down lists.
  bool OpenListOfOurs(const QWidget* widget) const;
  void SetPlayEnabled();
  // Shows warning; why (if any) is its tooltip.
  void ShowWarning(const std::string& why = {});
  void ShowCommentTip();
  // Renders the sound into TempWavPath unless it holds it already; whether it does now.
  bool RenderIfChanged();
  void RunGeneration(GenForm& form, const std::filesystem::path& kitDir);
  // The chosen fileList entry, or nullptr.
  const KitEntry* ChosenEntry() const;
  template <typename T>
  T* Named(std::string_view name) const;

  Program& program_;
  std::unique_ptr<EnvelopeEditor> editor_;
  std::unique_ptr<AudioOutput> audio_;
  KitExporter* exporter_ = nullptr;
  std::map<std::string, QWidget*, std::less<>> controls_;
  std::vector<Binding> bindings_;
  std::vector<KitEntry> entries_;
  QSize rememberedSize_;
  bool rendering_ = false;
  bool audioFailureSaid_ = false;
  bool changedDuringRender_ = false;
  int rowBeforePress_ = -1;  // fileList's current row when the mouse went down
  std::unique_ptr<EditRecorder> recorder_;  // made last, so it sees input before the window does
};

}  // namespace boomforge
