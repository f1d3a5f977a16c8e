// A libretro core for the RetroArch tests: no game, one moving picture
// (test_picture.h) in the pixel format named by TOVRIN_TEST_CORE_FORMAT
// ("rgb565", "xrgb8888" or "0rgb1555"), drawn with a padded pitch. For the
// benchmark, TOVRIN_TEST_CORE_SIZE=WxH sets another size and
// TOVRIN_TEST_CORE_SCROLL=1 scrolls the ground.
#include <libretro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "test_picture.h"

namespace {

using tovrin::test::CoreFormat;

// Callback saved by retro_set_environment and used again in retro_load_game to set the pixel
// format, so it must be set before a game is loaded.
retro_environment_t environment;
retro_video_refresh_t videoRefresh;
retro_input_poll_t inputPoll;
// Format, picture options and frame buffer are filled by retro_load_game and read by every
// retro_run.
CoreFormat format = CoreFormat::Rgb565;
tovrin::test::PictureOptions picture;
std::vector<uint8_t> frameBuffer;
// Counts frames drawn; it starts at 0 after a load or reset, so the first frame shown is picture
// frame 0, the frame the tests redraw first.
int frame = 0;

}  // namespace

extern "C" {

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t callback) {
    environment = callback;
    bool noGame = true;
    // Lets the frontend start the core with no content to load.
    environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t callback) { videoRefresh = callback; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t) {}
RETRO_API void retro_set_input_poll(retro_input_poll_t callback) { inputPoll = callback; }
RETRO_API void retro_set_input_state(retro_input_state_t) {}

RETRO_API void retro_init(void) {}
RETRO_API void retro_deinit(void) {}

RETRO_API void retro_get_system_info(struct retro_system_info* info) {
    std::memset(info, 0, sizeof *info);
    info->library_name = "Tovrin test picture";
    info->library_version = "1";
    info->need_fullpath = true;
    info->valid_extensions = "";
}

RETRO_API void retro_get_system_av_info(struct retro_system_av_info* info) {
    std::memset(info, 0, sizeof *info);
    // Base and max are equal because the size is fixed once retro_load_game has read it.
    info->geometry.base_width = info->geometry.max_width = unsigned(picture.width);
    info->geometry.base_height = info->geometry.max_height = unsigned(picture.height);
    info->timing.fps = 60.0;
    info->timing.sample_rate = 48000.0;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}
RETRO_API void retro_reset(void) { frame = 0; }

// Draws the next frame into the shared buffer and hands it over with the padded pitch, so the
// frontend must skip the padding: at rgb565 and width 100, each row is (100 + 13) * 2 = 226 bytes.
RETRO_API void retro_run(void) {
    inputPoll();
    const std::ptrdiff_t pitch = tovrin::test::CorePitch(format, picture.width);
    tovrin::test::DrawPicture(frame++, format, frameBuffer.data(), pitch, picture);
    videoRefresh(frameBuffer.data(), unsigned(picture.width), unsigned(picture.height), size_t(pitch));
}

RETRO_API size_t retro_serialize_size(void) { return 0; }
RETRO_API bool retro_serialize(void*, size_t) { return false; }
RETRO_API bool retro_unserialize(const void*, size_t) { return false; }
RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API bool retro_load_game(const struct retro_game_info*) {
    const char* name = std::getenv("TOVRIN_TEST_CORE_FORMAT");
    // An unset variable falls back to rgb565; an unknown name fails the load.
    if (!tovrin::test::ParseCoreFormat(name ? name : "rgb565", &format)) return false;
    // Back to defaults, so a size or scroll from an earlier load does not carry over.
    picture = {};
    if (const char* size = std::getenv("TOVRIN_TEST_CORE_SIZE")) {
        // "320x240" sets both sides; a lone number, a side below 1 or above 4096 fails the load.
        if (std::sscanf(size, "%dx%d", &picture.width, &picture.height) != 2 || picture.width < 1 ||
            picture.height < 1 || picture.width > 4096 || picture.height > 4096)
            return false;
    }
    const char* scroll = std::getenv("TOVRIN_TEST_CORE_SCROLL");
    // Only the exact value "1" turns scrolling on.
    picture.scroll = scroll && std::strcmp(scroll, "1") == 0;
    retro_pixel_format pixelFormat = format == CoreFormat::Rgb565     ? RETRO_PIXEL_FORMAT_RGB565
                                     : format == CoreFormat::Xrgb8888 ? RETRO_PIXEL_FORMAT_XRGB8888
                                                                      : RETRO_PIXEL_FORMAT_0RGB1555;
    // If the frontend refuses the format, the load fails instead of drawing in a layout it cannot
    // read.
    if (!environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &pixelFormat)) return false;
    // Pitch times height: xrgb8888 at 100 x 75 is 452 * 75 = 33900 bytes; DrawPicture rewrites
    // every byte, padding included, on each frame.
    frameBuffer.assign(size_t(tovrin::test::CorePitch(format, picture.width)) * size_t(picture.height), 0);
    frame = 0;
    return true;
}

RETRO_API bool retro_load_game_special(unsigned, const struct retro_game_info*, size_t) { return false; }
RETRO_API void retro_unload_game(void) {}
RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }

}  // extern "C"
