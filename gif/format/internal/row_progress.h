// The running progress reports of a loop over the rows of a frame: one at row
// 0 and one at every 32nd row after it, each at the share of the rows done
// before that row.
#pragma once

#include <cstdint>

#include "gif/format/messages.h"
#include "platform/graphic.h"
#include "platform/sysutils.h"

namespace gif {

class TRowProgress {
 public:
  static constexpr int32_t kRowsPerReport = 32;

  // Reports go to Graphic (not owned) in the name of Sender, with the
  // current text of Message, for a loop over Height rows.
  TRowProgress(host::TGraphic& Graphic, host::TObject* Sender, int32_t Height, TResourceString Message)
      : FGraphic(Graphic), FSender(Sender), FHeight(Height), FMessage(Message) {}

  // Called as the loop reaches row Y; reports when Y is due. The progress
  // handler may throw (EAbort to cancel).
  void Row(int32_t Y) const {
    if (Y % kRowsPerReport == 0)
      FGraphic.Progress(FSender, host::psRunning, uint8_t(host::MulDiv(Y, 100, FHeight)), false, host::EmptyRect,
                        FMessage);
  }

 private:
  host::TGraphic& FGraphic;
  host::TObject* FSender;
  int32_t FHeight;
  TResourceString FMessage;
};

}  // namespace gif
