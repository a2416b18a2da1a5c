// How close one animation comes to another, as both show: the PSNR over
// every composed frame, and the largest deviation of any pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gif {

class TGIFImage;

struct TAnimationQuality {
  int64_t frames = 0;        // the composed frames compared
  double mse = 0;            // mean squared error over every red, green and blue value of every frame
  double psnr = 0;           // 10 log10(255^2 / mse) in dB; infinity when mse is 0
  int32_t max_distance = 0;  // the largest LossyDistance of a pixel from the same pixel of the reference
};

// Composes Image and Reference with TGIFFrameComposer, frame by frame side
// by side, and compares each pair of frames pixel by pixel; a transparent
// pixel counts as black in the squared error, and as farther than any bound
// from an opaque one in max_distance. std::nullopt when the two cannot be
// compared: logical screens of different sizes, or different numbers of
// composed frames (frames with an image). Throws GIFException
// sPassTooLarge for either pass beyond GIFMaximumPassPixels
// (CheckAnimationPassPixels), and what the composer throws.
std::optional<TAnimationQuality> CompareAnimations(TGIFImage& Image, TGIFImage& Reference);

// None when Image times its pictures as Reference does: as many frames with
// an image, each with the same delay (0 without a graphic control
// extension), and, with more than one, the same loop count
// (FirstLoopExtension; 1 without one): a single picture shows the same
// however often it plays. Otherwise what differs first.
std::optional<std::string> AnimationTimingDifference(const TGIFImage& Image, const TGIFImage& Reference);

}  // namespace gif
