// The annotation program's command ids, cursor resources, timers and the fixed texts it shows.
#pragma once

#include <string>

#include "compat/ui/MessageBox.h"

namespace slatepen {

namespace cmd {
// Tools of the canvas, in the drawing toolbar's order of ids.
constexpr int kFloodFill = 32001;
constexpr int kAreaBrush = 32002;
constexpr int kPen = 32003;
constexpr int kLine = 32004;
constexpr int kArrow = 32005;
constexpr int kPolyline = 32006;
constexpr int kRectangle = 32007;
constexpr int kRoundRect = 32008;
constexpr int kEllipse = 32009;
constexpr int kText = 32010;
constexpr int kPointer = 32011;
constexpr int kMagnifier = 32012;
constexpr int kFlashBlock = 32013;
constexpr int kFlashRect = 32014;
constexpr int kFlashMark = 32015;
constexpr int kColorPick = 32016;
constexpr int kFirstTool = kFloodFill;
constexpr int kLastTool = kColorPick;

constexpr int kOpenRecords = 32775;
constexpr int kSaveRecords = 32776;
constexpr int kUndo = 32804;
constexpr int kClearAll = 32806;
constexpr int kReplay = 32807;
constexpr int kScreenMode = 32811;
constexpr int kSavePicture = 32818;
constexpr int kStartItem = 32822;
constexpr int kFontName = 32824;
constexpr int kFontSize = 32825;
constexpr int kBold = 32826;
constexpr int kItalic = 32827;
constexpr int kUnderline = 32828;
constexpr int kRelatedMenu = 32831;
constexpr int kTemporaryExit = 32832;
constexpr int kTransparent = 32833;
constexpr int kToStart = 32836;
constexpr int kPlay = 32837;
constexpr int kToEnd = 32838;
constexpr int kClosePlayback = 32840;
constexpr int kLoadPicture = 32841;
constexpr int kRedo = 32842;
constexpr int kAbout = 57664;
constexpr int kExit = 57665;
} // namespace cmd

namespace cursor {
constexpr int kLine = 159;
constexpr int kPen = 165;
constexpr int kPointer = 166;
constexpr int kMagnifier = 171;
constexpr int kAreaBrush = 176;
constexpr int kColorPick = 177;
constexpr int kFloodFill = 178;
constexpr int kFlashMark = 184;
constexpr int kText = 239;
constexpr int kArrow = 240;
constexpr int kPolyline = 241;
constexpr int kRectangle = 242;
constexpr int kRoundRect = 243;
constexpr int kEllipse = 244;
constexpr int kFlashRect = 245;
constexpr int kFlashBlock = 246;
constexpr int kListFull = 247;
} // namespace cursor

// Timers of the canvas and of the playback dialog.
constexpr int kTextBoxTimer = 2;
constexpr int kFlashTimer = 4;
constexpr int kPlaybackTimer = 1;

// Hot key of the temporary exit: Alt+1.
constexpr int kHotKeyId = 2001;

namespace text {
// The application title: the caption of every message box that gives none of its own.
constexpr const char16_t* kAppTitle = u"Draw";
constexpr const char16_t* kCannotCreate = u"文件无法创建！";
constexpr const char16_t* kWriteFailed = u"文件写入失败！";
constexpr const char16_t* kCannotOpen = u"文件不存在或打不开！";
constexpr const char16_t* kCannotRead = u"文件无法读取！";
constexpr const char16_t* kClearAllQuestion = u"删除所有的作图记录？";
constexpr const char16_t* kScreenModeQuestion =
    u"是否清除已有作图记录？如不清除，您仍可在新的屏幕模式下查看！";
constexpr const char16_t* kScreenModeCaption = u"提示!";
constexpr const char16_t* kTemporaryExitQuestion = u"是否保存当前画面，以待激活时重现？";
constexpr const char16_t* kTemporaryExitCaption = u"请按Alt+1激活";
constexpr const char16_t* kPictureSaved = u"保存图片文件完成！";
constexpr const char16_t* kPictureSavedCaption = u"消息";
constexpr const char16_t* kRecordFilter = u"Penslate数据文件(*.zsy)";
constexpr const char16_t* kRecordPattern = u"*.zsy";
constexpr const char16_t* kRecordExtension = u"zsy";
constexpr const char16_t* kSaveRecordsTitle = u"把当前操作保存为数据文件";
constexpr const char16_t* kPictureFilter =
    u"JPEG 格式图片文件 (*.jpg;*.jpeg)|*.jpg;* .jpeg|BMP 格式图片文件(*.bmp;*.dib)|*.bmp; *.dib||";
// Reports of failures the program shows beyond its own fixed texts; each names the file.
constexpr const char16_t* kSideFileUnreadable = u"文字文件无法读取：";
constexpr const char16_t* kSideFileUnwritable = u"文字文件无法写入：";
constexpr const char16_t* kPictureUnreadable = u"图片文件无法打开：";
constexpr const char16_t* kPictureUnwritable = u"图片文件无法保存：";
constexpr const char16_t* kCaptureFailed = u"无法截取屏幕：";
constexpr const char16_t* kHotKeyUnavailable = u"无法注册热键 Alt+1，临时退出不可用：";
} // namespace text

// Shows a message box; answers the button pressed.
inline int ShowMessage(std::u16string message, std::u16string caption = text::kAppTitle,
                       unsigned style = compat::ui::MB_OK) {
    compat::ui::MessageBoxRequest request;
    request.text = std::move(message);
    request.caption = std::move(caption);
    request.style = style;
    return compat::ui::RunMessageBox(request).button;
}

} // namespace slatepen
