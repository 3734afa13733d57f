/*
 * Lists every bound entry point once, as an X-macro row of index, name, module, use and pointer
 * type. engine_binding expands the list three times: into EngineTable's typed fields, into the
 * EntryInfo array, and into the switch that maps an index to its field. The rows must appear in
 * index order with no gaps, because EngineEntries is filled in row order and then read back by
 * index. A row of type GenericFn is stored as an untyped pointer and must be cast to its real
 * signature before it is called.
 */
#pragma once
// The engine table: every entry point the player binds from the VLC engine
// and the conversion library, in table order.
//
//   X(index, name, library, use, type)
//
// library: which module provides it. use:
//   kRequired  called by the player; playback is refused without it
//   kOptional  called only where the engine build has it; the program has
//              another way to give the operation (media options, the engine's
//              own snapshot and record options) and reports it unavailable
//   kBound     resolved for completeness, never called
//   kConvert   the conversion library; conversion is refused without it
// Entries that belong to an extended engine build or to the engine's
// internals have no public declaration, hence the generic type.
#include <vlc/vlc.h>

#include "convert/convert_api.h"

namespace kuvo::engine {

using GenericFn = void (*)();

// Selects which loaded module an entry is looked up in. BindEngine also uses it so that a failed
// kConvert load refuses conversion, while a failed kVlc or kVlcCore load refuses playback.
enum class Library { kVlc, kVlcCore, kConvert };
// Decides what a missing entry does when its module did load. kRequired clears playback_ready and
// kConvert clears conversion_ready, each adding a problem sentence. kOptional only adds the name
// to the report's unavailable list, and kBound is stored as null with nothing reported.
// Use::kConvert and Library::kConvert are enumerators of separate enums, and only the last four
// rows use both.
enum class Use { kRequired, kOptional, kBound, kConvert };

// Each row gives the index, the exported symbol name (the expansions turn it into a string), the
// Library and Use enumerators without qualification, and the field type. The type is decltype of
// the public libvlc declaration where one exists, so that table field can be called directly, and
// GenericFn otherwise. The four conversion rows use function pointer types from convert_api.h.
// Adding an entry means adding a row with the next index, raising kEngineEntryCount, and placing
// the new index in ResolutionOrder.
#define KUVO_ENGINE_ENTRIES(X)                                                                      \
  X(0, libvlc_audio_get_volume, kVlc, kBound, decltype(&::libvlc_audio_get_volume))                 \
  X(1, libvlc_audio_set_volume, kVlc, kRequired, decltype(&::libvlc_audio_set_volume))              \
  X(2, libvlc_event_attach, kVlc, kRequired, decltype(&::libvlc_event_attach))                      \
  X(3, libvlc_media_new_path, kVlc, kRequired, decltype(&::libvlc_media_new_path))                  \
  X(4, libvlc_media_player_event_manager, kVlc, kRequired, decltype(&::libvlc_media_player_event_manager)) \
  X(5, libvlc_media_player_get_length, kVlc, kRequired, decltype(&::libvlc_media_player_get_length)) \
  X(6, libvlc_media_player_get_position, kVlc, kBound, decltype(&::libvlc_media_player_get_position)) \
  X(7, libvlc_media_player_get_time, kVlc, kRequired, decltype(&::libvlc_media_player_get_time))    \
  X(8, libvlc_media_player_is_playing, kVlc, kRequired, decltype(&::libvlc_media_player_is_playing)) \
  X(9, libvlc_media_player_new_from_media, kVlc, kRequired, decltype(&::libvlc_media_player_new_from_media)) \
  X(10, libvlc_media_player_next_frame, kVlc, kRequired, decltype(&::libvlc_media_player_next_frame)) \
  X(11, libvlc_media_player_pause, kVlc, kRequired, decltype(&::libvlc_media_player_pause))         \
  X(12, libvlc_media_player_play, kVlc, kRequired, decltype(&::libvlc_media_player_play))           \
  X(13, libvlc_media_player_release, kVlc, kRequired, decltype(&::libvlc_media_player_release))     \
  X(14, libvlc_media_player_set_hwnd, kVlc, kBound, decltype(&::libvlc_media_player_set_hwnd))      \
  X(15, libvlc_video_set_format_callbacks, kVlc, kRequired, decltype(&::libvlc_video_set_format_callbacks)) \
  X(16, libvlc_video_set_callbacks, kVlc, kRequired, decltype(&::libvlc_video_set_callbacks))       \
  X(17, libvlc_media_player_set_position, kVlc, kRequired, decltype(&::libvlc_media_player_set_position)) \
  X(18, libvlc_media_player_stop, kVlc, kRequired, decltype(&::libvlc_media_player_stop))           \
  X(19, libvlc_media_release, kVlc, kRequired, decltype(&::libvlc_media_release))                   \
  X(20, libvlc_new, kVlc, kRequired, decltype(&::libvlc_new))                                       \
  X(21, libvlc_release, kVlc, kRequired, decltype(&::libvlc_release))                               \
  X(22, libvlc_media_new_location, kVlc, kBound, decltype(&::libvlc_media_new_location))            \
  X(23, libvlc_video_set_subtitle_file, kVlc, kBound, GenericFn)\
  X(24, libvlc_media_tracks_get, kVlc, kBound, decltype(&::libvlc_media_tracks_get))                \
  X(25, libvlc_media_get_tracks_info, kVlc, kBound, GenericFn)                                      \
  X(26, libvlc_media_parse, kVlc, kBound, GenericFn)                                                \
  X(27, libvlc_get_input_thread, kVlc, kOptional, GenericFn)                                        \
  X(28, vlc_fourcc_GetDescription, kVlcCore, kBound, GenericFn)                                     \
  X(29, libvlc_video_get_track_description, kVlc, kBound, decltype(&::libvlc_video_get_track_description)) \
  X(30, libvlc_media_tracks_release, kVlc, kBound, decltype(&::libvlc_media_tracks_release))        \
  X(31, libvlc_media_get_duration, kVlc, kRequired, decltype(&::libvlc_media_get_duration))         \
  X(32, input_item_IsPreparsed, kVlcCore, kBound, GenericFn)                                        \
  X(33, input_item_GetDuration, kVlcCore, kBound, GenericFn)                                        \
  X(34, libvlc_audio_get_channel, kVlc, kBound, decltype(&::libvlc_audio_get_channel))              \
  X(35, libvlc_audio_output_list_get, kVlc, kBound, decltype(&::libvlc_audio_output_list_get))      \
  X(36, libvlc_audio_get_track, kVlc, kBound, decltype(&::libvlc_audio_get_track))                  \
  X(37, libvlc_audio_get_track_description, kVlc, kBound, decltype(&::libvlc_audio_get_track_description)) \
  X(38, libvlc_audio_get_track_count, kVlc, kBound, decltype(&::libvlc_audio_get_track_count))      \
  X(39, libvlc_media_is_parsed, kVlc, kBound, GenericFn)                                            \
  X(40, libvlc_media_player_get_fps, kVlc, kBound, GenericFn)                                       \
  X(41, libvlc_video_get_title_description, kVlc, kBound, GenericFn)                                \
  X(42, libvlc_media_tracks_get_arc, kVlc, kBound, GenericFn)                                       \
  X(43, libvlc_media_tracks_get_lock, kVlc, kBound, GenericFn)                                      \
  X(44, libvlc_media_tracks_get_unlock, kVlc, kBound, GenericFn)                                    \
  X(45, libvlc_audio_set_mute, kVlc, kRequired, decltype(&::libvlc_audio_set_mute))                 \
  X(46, libvlc_media_add_option, kVlc, kBound, decltype(&::libvlc_media_add_option))                \
  X(47, libvlc_media_player_set_media, kVlc, kBound, decltype(&::libvlc_media_player_set_media))    \
  X(48, libvlc_video_set_format, kVlc, kBound, decltype(&::libvlc_video_set_format))                \
  X(49, libvlc_media_player_new, kVlc, kBound, decltype(&::libvlc_media_player_new))                \
  X(50, libvlc_video_get_crop_geometry, kVlc, kBound, GenericFn)                                    \
  X(51, vlc_object_find_name, kVlcCore, kBound, GenericFn)                                          \
  X(52, libvlc_media_get_object_arc, kVlc, kBound, GenericFn)                                       \
  X(53, config_PutPsz, kVlcCore, kOptional, GenericFn)                                              \
  X(54, config_GetPsz, kVlcCore, kBound, GenericFn)                                                 \
  X(55, var_SetChecked, kVlcCore, kOptional, GenericFn)                                             \
  X(56, input_Control, kVlcCore, kOptional, GenericFn)                                              \
  X(57, vlc_object_release, kVlcCore, kOptional, GenericFn)                                         \
  X(58, libvlc_video_take_snapshot, kVlc, kRequired, decltype(&::libvlc_video_take_snapshot))       \
  X(59, libvlc_video_get_size, kVlc, kRequired, decltype(&::libvlc_video_get_size))                 \
  X(60, libvlc_media_player_is_recordable, kVlc, kBound, GenericFn)                                 \
  X(61, libvlc_media_player_is_recording, kVlc, kBound, GenericFn)                                  \
  X(62, libvlc_media_player_record_start, kVlc, kOptional, GenericFn)                               \
  X(63, libvlc_media_player_record_stop, kVlc, kOptional, GenericFn)                                \
  X(64, synth_trans, kConvert, kConvert, synth_trans_fn)                                            \
  X(65, stop_transcoding, kConvert, kConvert, stop_transcoding_fn)                                  \
  X(66, setposition_callback, kConvert, kConvert, setposition_callback_fn)                          \
  X(67, synth_image, kConvert, kConvert, synth_image_fn)

// Must equal the number of rows, which is also the highest index plus one. It sizes the EntryInfo
// array and the resolution-order array, and ResolutionOrder fills exactly this many slots from its
// fixed ranges, so a row and this count must change together.
constexpr int kEngineEntryCount = 68;

}  // namespace kuvo::engine
