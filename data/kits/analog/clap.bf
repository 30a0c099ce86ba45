[General]
Version=Boomforge v1.0
Comment=Hand clap: noise and an 1150 Hz band, four peaks
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=1
Level=120
Slope=10
Envelope=0,100 300,15 440,100 740,15 880,100 1180,15 1320,100 2200,45 6000,15 13000,0 
[Overtones]
On=0
Level=128
F1=200
Wave1=0
Track1=0
F2=125
Wave2=0
Track2=0
Filter=0
Method=0
Param=50
Envelope1=0,100 2500,20 6250,0 
Envelope2=0,100 2000,20 5000,0 
[NoiseBand]
On=1
Level=110
F=1150
dF=65
Envelope=0,100 300,15 440,100 740,15 880,100 1180,15 1320,100 3000,35 12000,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
