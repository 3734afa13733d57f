#ifndef KUVO_ENGINE_CONVERT_API_H
#define KUVO_ENGINE_CONVERT_API_H
/*
 * The conversion library's C interface (libconvert.so). The program loads the
 * library at run time and resolves these names; the library exports them with
 * C linkage. Argument vectors follow the ffmpeg tool's command-line syntax,
 * argv[0] being "ffmpeg"; strings are UTF-8 here.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Progress in percent, 0 to 100, from any thread of the library. */
typedef void (*kuvo_progress_fn)(float percent, void* user);

/* Registers the one progress callback (a null callback removes it). */
void setposition_callback(kuvo_progress_fn callback, void* user);

/*
 * Runs one job and blocks until it ends. rotation: 0, 90, 180 or 270 degrees;
 * reserved: 0; highQuality: 1 for the best resampling and encoder effort.
 * Returns 0 when the output is complete, KUVO_CONVERT_ERR_CREATE_OUTPUT when
 * the output file could not be created, another non-zero code on failure.
 * Nothing appears under the output's name unless the job completes (a
 * temporary file beside it is renamed at the end); an existing file of that
 * name is replaced then, or kept with "-n" (KUVO_CONVERT_ERR_OUTPUT_EXISTS).
 * KUVO_CONVERT_ERR_INPUT_ENDED_EARLY is the one failure that leaves an
 * output: all there was, of an input cut short. Diagnostics go to stderr.
 */
int32_t synth_trans(int32_t argc, char** argv, int32_t rotation, int32_t reserved, int32_t highQuality);

/* Makes a running synth_trans return soon; its result is then failure. */
int32_t stop_transcoding(void);

/* Stitches one photo (input path, output path, rotation); 0 on success. */
int32_t synth_image(const char* input, const char* output, int32_t rotation);

/*
 * src: BGRA, top row first, srcWidth * 4 bytes a row (srcFormat 2 names that
 * layout). dst: planar I420 at dstWidth x dstHeight (Y, then U, then V).
 * Returns 0 on success; non-zero drops the frame.
 */
int32_t rescale_csconvert(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                          int32_t srcFormat, int32_t dstWidth, int32_t dstHeight, int32_t reserved);

#define KUVO_CONVERT_SRC_BGRA 2

/* Results of synth_trans (0 is success). */
#define KUVO_CONVERT_ERR_ARGUMENTS (-1001)     /* unknown option, missing or bad value */
#define KUVO_CONVERT_ERR_INPUT (-1002)         /* input missing, unreadable or not a media file */
#define KUVO_CONVERT_ERR_NOT_CAMERA_FILE (-1003) /* no usable calibration record, or not 2:1 */
#define KUVO_CONVERT_ERR_DECODER (-1004)       /* no decoder for the video, or decoding failed */
#define KUVO_CONVERT_ERR_ENCODER (-1005)       /* encoder could not be opened or failed */
#define KUVO_CONVERT_ERR_WRITE (-1006)         /* writing the output failed (disk full, ...) */
#define KUVO_CONVERT_ERR_STOPPED (-1007)       /* stop_transcoding ended the job */
#define KUVO_CONVERT_ERR_MERGE_INPUTS (-1008)  /* merge list unreadable, empty or files that differ */
#define KUVO_CONVERT_ERR_NO_MEMORY (-1009)
#define KUVO_CONVERT_ERR_BUSY (-1010)          /* another job is running in this process */
#define KUVO_CONVERT_ERR_CREATE_OUTPUT (-1013) /* the output file could not be created */
#define KUVO_CONVERT_ERR_INPUT_ENDED_EARLY (-1014) /* output written, but the input's video ends
                                                      well before its stated length (cut file) */
#define KUVO_CONVERT_ERR_OUTPUT_EXISTS (-1015) /* "-n" was given and the output exists */
#define KUVO_CONVERT_ERR_OUTPUT_IS_INPUT (-1016) /* the output names an input, by any path */
#define KUVO_CONVERT_ERR_TOO_LARGE (-1017)     /* the video's frame is larger than the program takes */
#define KUVO_CONVERT_ERR_EMPTY_RANGE (-1018)   /* the video is read, but no frame of it lies in the asked
                                                  range (nothing is written) */

/* Results of rescale_csconvert besides 0. */
#define KUVO_RESCALE_ERR_ARGUMENTS (-1)
#define KUVO_RESCALE_ERR_SCALER (-2)

typedef void (*setposition_callback_fn)(kuvo_progress_fn, void*);
typedef int32_t (*synth_trans_fn)(int32_t, char**, int32_t, int32_t, int32_t);
typedef int32_t (*stop_transcoding_fn)(void);
typedef int32_t (*synth_image_fn)(const char*, const char*, int32_t);
typedef int32_t (*rescale_csconvert_fn)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t);

#ifdef __cplusplus
}
#endif

#endif /* KUVO_ENGINE_CONVERT_API_H */
