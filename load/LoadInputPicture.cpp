// The input picture loaded from its file and drawn while it is decoded.
#include "load/InputPicture.h"

#include "load/KitInternal.h"

#include <exception>
#include <optional>
#include <vector>

namespace mosaikon {

namespace {

// Draws the rows of a JPEG picture into the pane as they come from the decoder.
class PaneRows final : public kit::RowSink {
public:
    // Only stores its arguments. The pane and the result record are kept as references, so both
    // must outlive this object, and draw_ stays empty until Start has run.
    PaneRows(Picture& pane, int sizeIndex, bool keepAspect, int offsetX, int offsetY,
             LoadedPicture& loaded)
        : pane_(pane), sizeIndex_(sizeIndex), keepAspect_(keepAspect), offsetX_(offsetX),
          offsetY_(offsetY), loaded_(loaded) {}

    // Sets up everything that depends on the picture's size, which is known only now. An
    // exception, such as a failed allocation of the row buffer, becomes a false result here.
    bool Start(int width, int height) override {
        try {
            loaded_ = {width, height, 0, 0};
            if (sizeIndex_ == kSizeOriginal) {
                // The clamped offsets go into the result record, so the caller learns the position
                // really drawn; in the fitted mode they stay 0.
                loaded_.offsetX = ClampOffset(offsetX_, OffsetBounds(width, Picture::kWidth));
                loaded_.offsetY = ClampOffset(offsetY_, OffsetBounds(height, Picture::kHeight));
            }
            const PicturePlacement p = PlacePicture(width, height, sizeIndex_, keepAspect_,
                                                    loaded_.offsetX, loaded_.offsetY);
            draw_.emplace(width, height, pane_, p.x, p.y, p.w, p.h, p.clipped ? &p.clip : nullptr);
            row_.resize(static_cast<std::size_t>(width));
            next_ = draw_->Top();
            kit::PreparePane(pane_, 0); // JPEG pictures have no background colour
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // One buffer serves each source row, so RowDone has to draw a row before the next one
    // overwrites it.
    std::uint32_t* RowBuffer(int) override { return row_.data(); }
    // Every pane row that takes this source row; the rows rise with the source rows.
    void RowDone(int y) override {
        // A loop, because enlarging maps several pane rows to one source row: if pane rows 14 and
        // 15 both take source row 7, both are drawn in this call. A source row that no pane row
        // takes draws nothing.
        while (next_ < draw_->Bottom() && draw_->SourceRow(next_) == y) {
            draw_->DrawRow(pane_, next_, row_.data());
            ++next_;
        }
    }

private:
    Picture& pane_;
    int sizeIndex_;
    bool keepAspect_;
    int offsetX_;
    int offsetY_;
    LoadedPicture& loaded_;
    std::optional<kit::ScaledDraw> draw_;
    std::vector<std::uint32_t> row_;
    int next_ = 0;
};

} // namespace

bool LoadInputPicture(const std::string& path, int formatHint, Picture& pane, int sizeIndex,
                      bool keepAspect, int offsetX, int offsetY, LoadedPicture& loaded) {
    loaded = {};
    PaneRows rows(pane, sizeIndex, keepAspect, offsetX, offsetY, loaded);
    DecodedImage decoded;
    const kit::DecodeOutcome outcome = kit::DecodeFileInOrder(path, formatHint, decoded, &rows);
    if (outcome == kit::DecodeOutcome::Streamed) {
        // Start could not know this yet; whether the file was cut short is settled once decoding
        // has ended.
        loaded.cutOff = decoded.cutOff;
        return true;
    }
    // Start may already have filled in a size before the decoder gave up, so the record is cleared
    // again and a failed load reports no picture.
    loaded = {};
    KitImage image;
    // The decoded pixels are moved into the image only when the decoder delivered a whole picture.
    if (outcome != kit::DecodeOutcome::Decoded || !image.Assign(std::move(decoded)))
        return false;
    loaded = {image.Width(), image.Height(), 0, 0, image.CutOff()};
    if (sizeIndex == kSizeOriginal) {
        loaded.offsetX = ClampOffset(offsetX, OffsetBounds(image.Width(), Picture::kWidth));
        loaded.offsetY = ClampOffset(offsetY, OffsetBounds(image.Height(), Picture::kHeight));
    }
    DrawPicture(image, pane, sizeIndex, keepAspect, loaded.offsetX, loaded.offsetY);
    return true;
}

} // namespace mosaikon
