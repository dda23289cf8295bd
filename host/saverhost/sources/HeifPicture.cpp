// SPDX-License-Identifier: MIT
// HEIF (the HEIC photos of phones) and AVIF through libheif: the primary
// picture, its size from the file's boxes before anything is decoded (the
// size before a crop, and a grid's tiles: sources/HeifLayout.h), with the
// rotation, mirroring and cropping the file asks for applied.

#include "sources/HeifLayout.h"
#include "sources/PictureDecoders.h"
#include "sources/PictureLimits.h"

#include <libheif/heif.h>

#include <algorithm>
#include <string>

namespace saverhost {

namespace {

// Owns one libheif object and gives it to Release when it goes out of scope, which also covers the
// Failures thrown halfway through DecodeHeif. It cannot be copied, as two owners would release the
// object twice.
template <typename T, void (*Release)(T*)>
class Held {
public:
	Held() = default;
	explicit Held(T* object) : fObject(object) {}
	~Held()
	{
		if (fObject != nullptr)
			Release(fObject);
	}
	Held(const Held&) = delete;
	Held& operator=(const Held&) = delete;
	T* Get() const { return fObject; }
	// For libheif calls that hand back an object through a pointer. Use it on an empty holder: an
	// object already held would be overwritten without being released.
	T** Out() { return &fObject; }

private:
	T* fObject = nullptr;
};

void FreeContext(heif_context* context)
{
	heif_context_free(context);
}

void FreeHandle(heif_image_handle* handle)
{
	heif_image_handle_release(handle);
}

void FreeImage(heif_image* image)
{
	heif_image_release(image);
}

void FreeOptions(heif_decoding_options* options)
{
	heif_decoding_options_free(options);
}

// Turns a libheif error into a Failure and returns on success. The order matters: data that ends
// early is told by its subcode and reported as truncated before the main code is looked at.
void Check(const heif_error& error, const char* what)
{
	if (error.code == heif_error_Ok)
		return;
	const std::string message = error.message != NULL ? error.message : "unknown error";
	if (error.subcode == heif_suberror_End_of_data)
		FailBadInput("truncated image data");
	if (error.code == heif_error_Unsupported_filetype || error.code == heif_error_Unsupported_feature)
		FailBadInput(std::string("unsupported ") + what + ": " + message);
	FailBadInput(std::string("corrupt ") + what + ": " + message);
}

}  // namespace

std::unique_ptr<BBitmap> DecodeHeif(const uint8* data, size_t size)
{
	if (heif_check_filetype(data, int(std::min<size_t>(size, 1 << 20))) == heif_filetype_no)
		FailBadInput("not a picture file (an ISO media file that is no HEIF or AVIF picture)");
	// What would be decoded, checked before libheif is given the file.
	CheckHeifLayout(ReadHeifLayout(data, size));
	Held<heif_context, FreeContext> context(heif_context_alloc());
	if (context.Get() == nullptr)
		FailBadInput("out of memory reading the HEIF file");
	// libheif's own limits no wider than ours, and a grid's tiles decoded
	// one after another, so that no more than one is held at a time.
	heif_context_set_maximum_image_size_limit(context.Get(), kMaxSide);
	heif_context_set_max_decoding_threads(context.Get(), 0);
	Check(heif_context_read_from_memory_without_copy(context.Get(), data, size, nullptr), "HEIF file");
	Held<heif_image_handle, FreeHandle> handle;
	Check(heif_context_get_primary_image_handle(context.Get(), handle.Out()), "HEIF file");
	CheckPictureSize(uint64(heif_image_handle_get_width(handle.Get())),
		uint64(heif_image_handle_get_height(handle.Get())));

	const bool alpha = heif_image_handle_has_alpha_channel(handle.Get()) != 0;
	const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle.Get()) != 0;
	Held<heif_decoding_options, FreeOptions> options(heif_decoding_options_alloc());
	if (options.Get() != nullptr)
		options.Get()->convert_hdr_to_8bit = 1;
	Held<heif_image, FreeImage> image;
	Check(heif_decode_image(handle.Get(), image.Out(), heif_colorspace_RGB,
			  alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.Get()),
		"HEIF picture");
	const int32 width = heif_image_get_width(image.Get(), heif_channel_interleaved);
	const int32 height = heif_image_get_height(image.Get(), heif_channel_interleaved);
	int stride = 0;
	const uint8* plane = heif_image_get_plane_readonly(image.Get(), heif_channel_interleaved, &stride);
	if (plane == nullptr || heif_image_get_bits_per_pixel_range(image.Get(), heif_channel_interleaved) != 8)
		FailBadInput("unsupported HEIF picture: no 8-bit colour plane");
	CheckPictureSize(uint64(width), uint64(height));

	std::unique_ptr<BBitmap> bitmap = MakePictureBitmap(width, height);
	const int channels = alpha ? 4 : 3;
	for (int32 y = 0; y < height; y++) {
		const uint8* in = plane + size_t(y) * size_t(stride);
		uint8* out = static_cast<uint8*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow();
		for (int32 x = 0; x < width; x++, in += channels, out += 4) {
			const uint32 a = alpha && !premultiplied ? in[3] : 255;
			out[0] = uint8((in[2] * a + 127) / 255);
			out[1] = uint8((in[1] * a + 127) / 255);
			out[2] = uint8((in[0] * a + 127) / 255);
			out[3] = 255;
		}
	}
	return bitmap;
}

}  // namespace saverhost
