// SDL's Web Audio output is a ScriptProcessorNode, which browsers deprecate. Where
// there is an AudioWorklet, createScriptProcessor hands SDL a stand-in with the
// same face: an AudioWorkletNode plays what SDL's onaudioprocess fills, one buffer
// asked for whenever less than one is queued, so that, as with the old node, one
// buffer plays while the next waits (the web host's count of heard samples
// assumes that). Where the worklet cannot be set up, the old node after all.
'use strict';
(function () {
  function useAudioWorkletForOutput() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || typeof AudioWorkletNode !== 'function' || !('audioWorklet' in Context.prototype)) return;
    const processor = `
      class PimOutput extends AudioWorkletProcessor {
        constructor(options) {
          super();
          this.size = options.processorOptions.bufferSize;
          this.queue = [];
          this.offset = 0;
          this.queued = 0;
          this.asked = false;
          this.port.onmessage = (event) => {
            this.queue.push(event.data);
            this.queued += event.data[0].length;
            this.asked = false;
          };
        }
        process(inputs, outputs) {
          const out = outputs[0];
          const frames = out[0].length;
          let done = 0;
          while (done < frames && this.queue.length) {
            const block = this.queue[0];
            const take = Math.min(frames - done, block[0].length - this.offset);
            for (let c = 0; c < out.length; c++) out[c].set(block[c].subarray(this.offset, this.offset + take), done);
            done += take;
            this.offset += take;
            this.queued -= take;
            if (this.offset === block[0].length) {
              this.queue.shift();
              this.offset = 0;
            }
          }
          for (let c = 0; c < out.length; c++) out[c].fill(0, done);  // not there in time: silence
          if (this.queued < this.size && !this.asked) {
            this.asked = true;
            this.port.postMessage(0);
          }
          return true;
        }
      }
      registerProcessor('pim-output', PimOutput);`;
    const moduleUrl = URL.createObjectURL(new Blob([processor], { type: 'application/javascript' }));
    const scriptProcessor = Context.prototype.createScriptProcessor;
    Context.prototype.createScriptProcessor = function (bufferSize, inputs, outputs) {
      const context = this;
      const node = {
        onaudioprocess: null, target: null, player: null, closed: false, filled: 0,
        connect(destination) {
          this.target = destination;
          if (this.player) this.player.connect(destination);
        },
        disconnect() {
          this.closed = true;
          this.target = null;
          if (this.player) this.player.disconnect();
        },
      };
      const fill = (event) => {
        node.filled++;
        if (node.onaudioprocess) node.onaudioprocess(event);
      };
      if (!context.pimOutputModule) context.pimOutputModule = context.audioWorklet.addModule(moduleUrl);
      context.pimOutputModule.then(() => {
        if (node.closed) return;
        const player = new AudioWorkletNode(context, 'pim-output', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [outputs],
          processorOptions: { bufferSize } });
        player.port.onmessage = () => {
          if (node.closed) return;
          const channels = [];
          for (let c = 0; c < outputs; c++) channels.push(new Float32Array(bufferSize));
          fill({ outputBuffer: { numberOfChannels: outputs, length: bufferSize, sampleRate: context.sampleRate,
                                 getChannelData: (c) => channels[c] } });
          player.port.postMessage(channels, channels.map((data) => data.buffer));
        };
        node.player = player;
        if (node.target) player.connect(node.target);
      }).catch(() => {
        if (node.closed) return;
        const old = scriptProcessor.call(context, bufferSize, inputs, outputs);
        old.onaudioprocess = fill;
        node.player = old;
        if (node.target) old.connect(node.target);
      });
      return node;
    };
  }
  useAudioWorkletForOutput();
})();
