// Times the .NET runtime's BinaryFormatter on the reference save files: deserializing each file
// and serializing the object it gives back, with the record classes declared as the files name
// them. Before timing, it checks that serializing gives back the file's own bytes, so both
// sides of the comparison do the same work.
//
// Build as "Assembly-CSharp" (the library every save file names):
//   mcs -optimize+ -out:Assembly-CSharp.exe NrbfOracle.cs
//   mono Assembly-CSharp.exe DIR [REPETITIONS]
// Prints one line per file: name, bytes, median ns per deserialize and per serialize.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

[Serializable] public class ScoreData { public double score; public double highscore; }
[Serializable] public class CoolingShopData { public bool[] bought; }
[Serializable] public class GPUShopData { public bool[] bought; public bool[] bought2; public int[] owned; public int[] owned2; }
[Serializable] public class CPUShopData { public bool[] bought; public int[] owned; }
[Serializable] public class PSUShopData { public bool[] bought; }
[Serializable] public class RAMShopOneData { public int[] owned; public bool[] bought; }
[Serializable] public class RAMShopTwoData { public bool[] bought; public int[] owned; }
[Serializable] public class RAMShopThreeData { public int[] owned; public bool[] bought; }
[Serializable] public class RAMShopFourData { public int[] owned; public bool[] bought; }
[Serializable] public class CaseFanData {
  public bool topOwned; public bool rightOwned; public bool leftOwned;
  public int topInstalled; public int rightInstalled; public int leftInstalled;
}
[Serializable] public class RamSlotData {
  public bool slotOne; public bool slotTwo; public bool slotThree; public bool slotFour;
  public int slotOneInstalled; public int slotTwoInstalled; public int slotThreeInstalled; public int slotFourInstalled;
}
[Serializable] public class GPUSlotData { public bool slotOne; public bool slotTwo; public int slotOneInstalled; public int slotTwoInstalled; }
[Serializable] public class InstalledData {
  public int cpuInstalled; public int coolerInstalled; public int gpuInstalled; public int gpu2Installed; public int psuInstalled;
}

public static class NrbfOracle {
  static object sink;

  // Nanoseconds per call of one batch, sized to take about 20 ms.
  static double Batch(Action action, int calls) {
    var watch = Stopwatch.StartNew();
    for (int i = 0; i < calls; ++i) action();
    watch.Stop();
    return watch.Elapsed.TotalMilliseconds * 1e6 / calls;
  }

  static double Median(Action action, int repetitions) {
    for (int i = 0; i < 2000; ++i) action();  // warm-up: the JIT and the formatter's caches
    double probe = Batch(action, 1000);
    int calls = Math.Max(100, (int)(20e6 / probe));
    var samples = new List<double>();
    for (int r = 0; r < repetitions; ++r) samples.Add(Batch(action, calls));
    samples.Sort();
    int n = samples.Count;
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  }

  static bool SameBytes(byte[] a, byte[] b) {
    if (a.Length != b.Length) return false;
    for (int i = 0; i < a.Length; ++i) if (a[i] != b[i]) return false;
    return true;
  }

  // --read FILE...: what the runtime makes of each file, one line each: its members, or the
  // exception it throws.
  static int Read(string[] args) {
    for (int a = 1; a < args.Length; ++a) {
      string name = Path.GetFileName(args[a]);
      try {
        object record = new BinaryFormatter().Deserialize(new MemoryStream(File.ReadAllBytes(args[a])));
        var parts = new List<string>();
        foreach (var field in record.GetType().GetFields()) {
          object value = field.GetValue(record);
          var array = value as Array;
          string text = value == null ? "null" : value.ToString();
          if (array != null) {
            var items = new List<string>();
            foreach (object item in array) items.Add(item.ToString());
            text = "[" + string.Join(",", items) + "]";
          }
          parts.Add(field.Name + "=" + text);
        }
        Console.WriteLine(name + "\t" + record.GetType().Name + "\t" + string.Join(" ", parts));
      } catch (Exception e) {
        Console.WriteLine(name + "\t" + e.GetType().Name + ": " + e.Message);
      }
    }
    return 0;
  }

  public static int Main(string[] args) {
    if (args.Length < 1) {
      Console.Error.WriteLine("usage: mono Assembly-CSharp.exe DIR [REPETITIONS]");
      return 2;
    }
    if (args[0] == "--read") return Read(args);
    int repetitions = args.Length > 1 ? int.Parse(args[1]) : 15;
    var files = new List<string>(Directory.GetFiles(args[0], "*.data"));
    files.Sort(StringComparer.Ordinal);
    int status = 0;
    Console.WriteLine("file\tbytes\tdeserialize_ns\tserialize_ns");
    foreach (string path in files) {
      byte[] bytes = File.ReadAllBytes(path);
      var formatter = new BinaryFormatter();
      object record = formatter.Deserialize(new MemoryStream(bytes));
      var output = new MemoryStream(bytes.Length);
      formatter.Serialize(output, record);
      string name = Path.GetFileNameWithoutExtension(path);
      if (!SameBytes(output.ToArray(), bytes)) {
        Console.Error.WriteLine(name + ": serializing does not give back the file's bytes");
        status = 1;
        continue;
      }
      var input = new MemoryStream(bytes, false);
      double read = Median(() => { input.Position = 0; sink = formatter.Deserialize(input); }, repetitions);
      double write = Median(() => { output.SetLength(0); formatter.Serialize(output, record); }, repetitions);
      Console.WriteLine(name + "\t" + bytes.Length + "\t" + read.ToString("F1") + "\t" + write.ToString("F1"));
    }
    GC.KeepAlive(sink);
    return status;
  }
}
