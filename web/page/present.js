// SPDX-License-Identifier: MIT
// How a frame reaches the canvas. With WebGL2 the saver's own pixels (blue,
// green, red and a byte unused, as it draws them) go from the module's
// memory to a texture as they are, and a shader puts the bytes in their
// places: no copy of the page's own. Without it (or where WebGL2 is drawn in
// software, slower here than the canvas), the run's screen is laid out in
// the canvas's byte order, so that the frame the saver leaves in the
// module's memory is the RGBA bytes a 2D canvas takes as they are. Both give
// the same pixels. A view's order is the frames' byte order it asks of a run.

const VERTICES = `#version 300 es
void main() {
  // One triangle over the whole canvas.
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1) * 4.0 - 1.0;
  gl_Position = vec4(corner, 0.0, 1.0);
}`;
const PIXELS = `#version 300 es
precision highp float;
uniform highp sampler2D frame;
out vec4 colour;
void main() {
  // The frame's rows run top down, the canvas's bottom up.
  ivec2 size = textureSize(frame, 0);
  ivec2 at = ivec2(int(gl_FragCoord.x), size.y - 1 - int(gl_FragCoord.y));
  colour = vec4(texelFetch(frame, at, 0).bgr, 1.0);
}`;

const OPTIONS = {alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false,
  preserveDrawingBuffer: false, powerPreference: 'high-performance'};

// Whether WebGL2 is there and drawn by a graphics processor (not a software
// renderer), asked of a canvas of its own.
function hardwareWebGL() {
  const gl = document.createElement('canvas').getContext('webgl2', OPTIONS);
  if (!gl)
    return false;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return !/swiftshader|llvmpipe|softpipe|software|basic render/i.test(renderer);
}

function compile(gl) {
  const program = gl.createProgram();
  for (const [type, text] of [[gl.VERTEX_SHADER, VERTICES], [gl.FRAGMENT_SHADER, PIXELS]]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, text);
    gl.compileShader(shader);
    gl.attachShader(program, shader);
  }
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS))
    throw new Error(gl.getProgramInfoLog(program) || 'the shader did not link');
  return program;
}

function webglView(canvas, gl) {
  gl.useProgram(compile(gl));
  const texture = gl.createTexture();
  let width = 0, height = 0;
  const upload = (saver) => {
    if (saver.width !== width || saver.height !== height) {
      // A texture of fixed size for each run's size.
      gl.deleteTexture(gl.getParameter(gl.TEXTURE_BINDING_2D));
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, saver.width, saver.height);
      for (const parameter of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER])
        gl.texParameteri(gl.TEXTURE_2D, parameter, gl.NEAREST);
      [width, height] = [saver.width, saver.height];
      gl.viewport(0, 0, width, height);
    }
    gl.pixelStorei(gl.UNPACK_ROW_LENGTH, saver.frameStride() / 4);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, saver.frame());
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  };
  gl.bindTexture(gl.TEXTURE_2D, texture);
  return {
    kind: 'webgl2',
    order: 'BGRX',
    show: upload,
    // The frame as RGBA bytes, top row first, as the canvas shows it.
    pixels(saver) {
      upload(saver);
      const bytes = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
      const flipped = new Uint8Array(bytes.length), row = width * 4;
      for (let y = 0; y < height; y++)
        flipped.set(bytes.subarray((height - 1 - y) * row, (height - y) * row), y * row);
      return flipped;
    },
  };
}

function canvasView(canvas) {
  const context = canvas.getContext('2d', {alpha: false});
  return {
    kind: '2d',
    order: 'RGBX',
    show: (saver) => saver.show(context),
    pixels: () => context.getImageData(0, 0, canvas.width, canvas.height).data,
  };
}

// kind: 'webgl' (WebGL2 wherever the browser has it), '2d', or 'auto'
// (WebGL2 where a graphics processor draws it).
export function frameView(canvas, kind) {
  if (kind === 'webgl' || (kind !== '2d' && hardwareWebGL())) {
    const gl = canvas.getContext('webgl2', OPTIONS);
    if (gl) {
      try {
        return webglView(canvas, gl);
      } catch (error) {
        console.error(error);
      }
    }
  }
  return canvasView(canvas);
}
